// The runtime's streams: a fixed table of streams, each either a console
// device or a shell file with one buffer that serves reading or writing in
// turn. Bytes pass unchanged; there is no line-end translation.
#include <stdint.h>

#include "platform/uefi/console_device.h"
#include "platform/uefi/format_engine.h"
#include "platform/uefi/shell_file_device.h"
#include "platform/uefi/stream_names.h"

namespace {

// Returned as C's EOF by fclose, fputs and fflush on failure, and by fclose for a stream that is
// not open.
const int kEof = -1;
const int kSeekSet = 0;
const int kSeekCur = 1;
const int kSeekEnd = 2;
const size_t kStreamCount = 16;
const size_t kStreamBufferSize = 4096;

}  // namespace

// One slot of the table. A kind of kFree marks a slot that fopen may reuse. The mode says whether
// the buffer holds read-ahead, bytes waiting to be written, or nothing, and the three position
// fields are read in the light of it.
struct QuillarFile {
  enum Kind { kFree, kConsole, kShellFile };
  enum Mode { kIdle, kReading, kWriting };

  Kind kind;
  quillar_rt::ConsoleKind console;
  SHELL_FILE_HANDLE handle;
  bool canRead;
  bool canWrite;
  bool atEnd;
  bool failed;           // a write did not reach the file; the close reports it
  Mode mode;
  uint64_t bufferStart;  // file position of buffer[0]
  size_t length;         // reading: bytes in the buffer; writing: bytes waiting
  size_t index;          // reading: next byte to hand out
  unsigned char buffer[kStreamBufferSize];
};

extern "C" {
// These stay null until assigned. CloseAllStreams sets them back to null, after which printf fails
// at the open check.
QuillarFile *QRT_NAME(stdin) = nullptr;
QuillarFile *QRT_NAME(stdout) = nullptr;
QuillarFile *QRT_NAME(stderr) = nullptr;
}

namespace {

// Static storage starts zeroed, so every slot begins as kFree, the first enumerator.
QuillarFile gStreams[kStreamCount];

// Gives the stream's logical position, which can run ahead of the file. With a buffer starting at
// 8192, reading with index 10 gives 8202, and writing with 10 bytes waiting also gives 8202.
uint64_t Position(const QuillarFile *f) {
  switch (f->mode) {
    case QuillarFile::kReading:
      return f->bufferStart + f->index;
    case QuillarFile::kWriting:
      return f->bufferStart + f->length;
    case QuillarFile::kIdle:
      break;
  }
  return f->bufferStart;
}

// Writes out the waiting bytes; false when the file took fewer.
bool FlushPending(QuillarFile *f) {
  if (f->mode != QuillarFile::kWriting || f->length == 0) {
    return true;
  }
  size_t written = f->length;
  EFI_STATUS status = quillar_rt::ShellFileWrite(f->handle, f->bufferStart, f->buffer, &written);
  bool complete = !EFI_ERROR(status) && written == f->length;
  // The buffer is given up even after a short write, so the stream moves on past it. The failed
  // flag stays set until the close reports it.
  f->bufferStart += f->length;
  f->length = 0;
  if (!complete) {
    f->failed = true;
  }
  return complete;
}

// Leaves reading or writing: waiting bytes are written, read-ahead is
// dropped, and the buffer starts at the stream's position.
bool Settle(QuillarFile *f) {
  // The flush must come first: it moves bufferStart past the written bytes, so Position then gives
  // their end. When reading, Position is bufferStart plus index, so unread read-ahead is dropped
  // and later read again from the file.
  bool ok = FlushPending(f);
  f->bufferStart = Position(f);
  f->mode = QuillarFile::kIdle;
  f->length = 0;
  f->index = 0;
  return ok;
}

size_t ReadBytes(QuillarFile *f, unsigned char *to, size_t count) {
  // Consoles are not read through this path, and a console stream reports end of file at once. A
  // file opened without read access returns 0 and clears atEnd.
  if (f->kind != QuillarFile::kShellFile || !f->canRead) {
    f->atEnd = (f->kind == QuillarFile::kConsole);
    return 0;
  }
  // Switching from writing writes out the waiting bytes first, so a read sees them in the file.
  if (f->mode != QuillarFile::kReading) {
    Settle(f);
    f->mode = QuillarFile::kReading;
  }
  size_t done = 0;
  while (done < count) {
    // When the buffer is used up, bufferStart moves past it and the buffer is refilled from the
    // next file position. The length goes in as the capacity and comes back as the number of bytes
    // read.
    if (f->index == f->length) {
      f->bufferStart += f->length;
      f->index = 0;
      f->length = sizeof(f->buffer);
      EFI_STATUS status =
          quillar_rt::ShellFileRead(f->handle, f->bufferStart, f->buffer, &f->length);
      // An error or a zero-byte read ends the stream, and the caller gets the short count.
      if (EFI_ERROR(status) || f->length == 0) {
        f->length = 0;
        f->atEnd = true;
        break;
      }
    }
    size_t part = f->length - f->index;
    if (part > count - done) {
      part = count - done;
    }
    for (size_t i = 0; i < part; ++i) {
      to[done + i] = f->buffer[f->index + i];
    }
    f->index += part;
    done += part;
  }
  return done;
}

size_t WriteBytes(QuillarFile *f, const unsigned char *from, size_t count) {
  // Console output is unbuffered and goes straight out, while console input takes nothing. The
  // full count is reported whatever the console did.
  if (f->kind == QuillarFile::kConsole) {
    if (f->console == quillar_rt::kConsoleIn) {
      return 0;
    }
    quillar_rt::ConsoleWrite(f->console, reinterpret_cast<const char *>(from), count);
    return count;
  }
  if (f->kind != QuillarFile::kShellFile || !f->canWrite) {
    return 0;
  }
  // Switching from reading drops the read-ahead, so writes land at the logical position and not at
  // the end of the buffered data.
  if (f->mode != QuillarFile::kWriting) {
    Settle(f);
    f->mode = QuillarFile::kWriting;
  }
  size_t done = 0;
  while (done < count) {
    // A full buffer is written out before more is copied in. If that write falls short, the count
    // taken so far is returned. The last partial buffer keeps waiting until a later fflush, fseek,
    // read or fclose, or until the buffer fills.
    if (f->length == sizeof(f->buffer) && !FlushPending(f)) {
      return done;
    }
    size_t part = sizeof(f->buffer) - f->length;
    if (part > count - done) {
      part = count - done;
    }
    for (size_t i = 0; i < part; ++i) {
      f->buffer[f->length + i] = from[done + i];
    }
    f->length += part;
    done += part;
  }
  return done;
}

// Returns the first free slot in table order, or null when all are taken.
QuillarFile *FreeSlot() {
  for (QuillarFile &f : gStreams) {
    if (f.kind == QuillarFile::kFree) {
      return &f;
    }
  }
  return nullptr;
}

bool IsOpen(const QuillarFile *f) { return f != nullptr && f->kind != QuillarFile::kFree; }

// Staging for formatted output, so that a stream sees a few large writes.
// `shortWrite` records that the stream took fewer bytes than it was given.
struct FormatStage {
  QuillarFile *stream;
  size_t used;
  bool shortWrite;
  char bytes[256];
};

// The used count is reset even after a short write, so later output is still attempted. The
// shortWrite flag stays set and decides vfprintf's result.
void StageFlush(FormatStage *stage) {
  if (WriteBytes(stage->stream, reinterpret_cast<const unsigned char *>(stage->bytes),
                 stage->used) != stage->used) {
    stage->shortWrite = true;
  }
  stage->used = 0;
}

// The stage is flushed before a byte is appended to it when it is full. A 600-byte run goes out as
// 256 and 256 bytes, leaving 88 for the final flush in vfprintf.
void StageSink(void *context, const char *bytes, size_t count) {
  FormatStage *stage = static_cast<FormatStage *>(context);
  for (size_t i = 0; i < count; ++i) {
    if (stage->used == sizeof(stage->bytes)) {
      StageFlush(stage);
    }
    stage->bytes[stage->used++] = bytes[i];
  }
}

}  // namespace

extern "C" {

// Modes: "r", "w" or "a"-less C modes with optional '+', 'b' and 't'. "w"
// empties or creates the file; "r" needs it to exist.
QuillarFile *QRT_NAME(fopen)(const char *name, const char *mode) {
  // Only 'r' and 'w' can start a mode; 'a' and anything else fail.
  if (name == nullptr || mode == nullptr || (mode[0] != 'r' && mode[0] != 'w')) {
    return nullptr;
  }
  bool plus = false;
  // 'b' and 't' are accepted and change nothing. Any other letter fails the open.
  for (const char *p = mode + 1; *p != 0; ++p) {
    if (*p == '+') {
      plus = true;
    } else if (*p != 'b' && *p != 't') {
      return nullptr;
    }
  }
  // The slot is filled in only after the open succeeds, so a failed open leaves it free.
  QuillarFile *f = FreeSlot();
  if (f == nullptr) {
    return nullptr;
  }
  quillar_rt::ConsoleKind console = quillar_rt::kConsoleOut;
  SHELL_FILE_HANDLE handle = nullptr;
  // For a console name the mode letters are still checked, but access follows the console kind and
  // not the mode.
  const bool isConsole = quillar_rt::ConsoleByName(name, &console);
  const bool writing = (mode[0] == 'w') || plus;
  if (isConsole) {
    if (!quillar_rt::ConsoleReady()) {
      return nullptr;
    }
  } else if (!quillar_rt::ShellFilesReady() ||
             EFI_ERROR(quillar_rt::ShellFileOpen(name, writing, mode[0] == 'w', &handle))) {
    return nullptr;
  }
  f->kind = isConsole ? QuillarFile::kConsole : QuillarFile::kShellFile;
  f->console = console;
  f->handle = handle;
  // For files, 'r' reads, 'w' writes and '+' gives both. For consoles, only the input console
  // reads and every other one writes.
  f->canRead = isConsole ? (console == quillar_rt::kConsoleIn) : (mode[0] == 'r' || plus);
  f->canWrite = isConsole ? (console != quillar_rt::kConsoleIn) : writing;
  f->atEnd = false;
  f->failed = false;
  f->mode = QuillarFile::kIdle;
  f->bufferStart = 0;
  f->length = 0;
  f->index = 0;
  return f;
}

int QRT_NAME(fclose)(QuillarFile *stream) {
  if (!IsOpen(stream)) {
    return kEof;
  }
  bool ok = true;
  if (stream->kind == QuillarFile::kShellFile) {
    // Any write of the stream's life that did not reach the file fails the
    // close, as the C library's close reports a write error.
    ok = FlushPending(stream) && !stream->failed;
    // The file system may write its cache out only at the close, which
    // reports success whether or not that worked; a flush first reports it.
    if (stream->canWrite) {
      ok = !EFI_ERROR(quillar_rt::ShellFileFlush(stream->handle)) && ok;
    }
    ok = !EFI_ERROR(quillar_rt::ShellFileClose(stream->handle)) && ok;
  }
  // The slot is freed even when the close failed, so it can be reused.
  stream->kind = QuillarFile::kFree;
  stream->handle = nullptr;
  return ok ? 0 : kEof;
}

// Only whole items are counted. With size 4, count 3 and 10 bytes left, all 10 bytes are consumed
// and 2 is returned.
size_t QRT_NAME(fread)(void *buffer, size_t size, size_t count, QuillarFile *stream) {
  if (!IsOpen(stream) || size == 0 || count == 0) {
    return 0;
  }
  if (count > ~static_cast<size_t>(0) / size) {
    return 0;
  }
  return ReadBytes(stream, static_cast<unsigned char *>(buffer), size * count) / size;
}

size_t QRT_NAME(fwrite)(const void *buffer, size_t size, size_t count, QuillarFile *stream) {
  if (!IsOpen(stream) || size == 0 || count == 0) {
    return 0;
  }
  if (count > ~static_cast<size_t>(0) / size) {
    return 0;
  }
  return WriteBytes(stream, static_cast<const unsigned char *>(buffer), size * count) / size;
}

// Reads one byte at a time and keeps the newline. With size 1 it returns an empty string without
// reading. If nothing is read before the end, it returns null.
char *QRT_NAME(fgets)(char *buffer, int size, QuillarFile *stream) {
  if (!IsOpen(stream) || buffer == nullptr || size <= 0) {
    return nullptr;
  }
  int used = 0;
  while (used < size - 1) {
    unsigned char c;
    if (ReadBytes(stream, &c, 1) != 1) {
      break;
    }
    buffer[used++] = static_cast<char>(c);
    if (c == '\n') {
      break;
    }
  }
  if (used == 0 && size > 1) {
    return nullptr;
  }
  buffer[used] = 0;
  return buffer;
}

int QRT_NAME(fputs)(const char *text, QuillarFile *stream) {
  size_t length = QRT_NAME(strlen)(text);
  if (!IsOpen(stream)) {
    return kEof;
  }
  return WriteBytes(stream, reinterpret_cast<const unsigned char *>(text), length) == length
             ? 0
             : kEof;
}

// A null stream flushes every file stream and fails if any flush falls short. Consoles have
// nothing waiting, so flushing one succeeds. The mode is kept, so read-ahead survives.
int QRT_NAME(fflush)(QuillarFile *stream) {
  if (stream == nullptr) {
    bool ok = true;
    for (QuillarFile &f : gStreams) {
      if (f.kind == QuillarFile::kShellFile) {
        ok = FlushPending(&f) && ok;
      }
    }
    return ok ? 0 : kEof;
  }
  if (!IsOpen(stream)) {
    return kEof;
  }
  if (stream->kind != QuillarFile::kShellFile) {
    return 0;
  }
  return FlushPending(stream) ? 0 : kEof;
}

int QRT_NAME(fseek)(QuillarFile *stream, long offset, int whence) {
  if (!IsOpen(stream) || stream->kind != QuillarFile::kShellFile) {
    return -1;
  }
  // Settle writes out waiting bytes and drops read-ahead, so bufferStart is the current position.
  // A failed flush fails the seek.
  if (!Settle(stream)) {
    return -1;
  }
  int64_t base;
  if (whence == kSeekSet) {
    base = 0;
  } else if (whence == kSeekCur) {
    base = static_cast<int64_t>(stream->bufferStart);
  } else if (whence == kSeekEnd) {
    uint64_t size = 0;
    if (EFI_ERROR(quillar_rt::ShellFileSize(stream->handle, &size))) {
      return -1;
    }
    base = static_cast<int64_t>(size);
  } else {
    return -1;
  }
  // A target past the end is allowed and only a negative one fails. With kSeekCur, an offset of
  // -30 from 100 gives 70, but from 20 it fails.
  int64_t target = base + offset;
  if (target < 0) {
    return -1;
  }
  stream->bufferStart = static_cast<uint64_t>(target);
  stream->atEnd = false;
  return 0;
}

long QRT_NAME(ftell)(QuillarFile *stream) {
  if (!IsOpen(stream) || stream->kind != QuillarFile::kShellFile) {
    return -1;
  }
  // Includes buffered bytes not yet written or handed out. A position beyond the range of long
  // gives -1.
  uint64_t position = Position(stream);
  if (position > static_cast<uint64_t>(__LONG_MAX__)) {
    return -1;
  }
  return static_cast<long>(position);
}

int QRT_NAME(feof)(QuillarFile *stream) { return IsOpen(stream) && stream->atEnd ? 1 : 0; }

int QRT_NAME(vfprintf)(QuillarFile *stream, const char *format, va_list args) {
  // Also rejects the input console and read-only files before anything is formatted.
  if (!IsOpen(stream) || !stream->canWrite) {
    return -1;
  }
  FormatStage stage;
  stage.stream = stream;
  stage.used = 0;
  stage.shortWrite = false;
  int length = quillar_rt::FormatV(StageSink, &stage, format, args);
  StageFlush(&stage);
  return stage.shortWrite ? -1 : length;
}

int QRT_NAME(fprintf)(QuillarFile *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int length = QRT_NAME(vfprintf)(stream, format, args);
  va_end(args);
  return length;
}

int QRT_NAME(printf)(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int length = QRT_NAME(vfprintf)(QRT_NAME(stdout), format, args);
  va_end(args);
  return length;
}

}  // extern "C"

namespace quillar_rt {

// Closes every open slot, the standard streams included, so waiting bytes reach their files. The
// results of the closes are not reported.
void CloseAllStreams() {
  for (QuillarFile &f : gStreams) {
    if (f.kind != QuillarFile::kFree) {
      QRT_NAME(fclose)(&f);
    }
  }
  QRT_NAME(stdin) = nullptr;
  QRT_NAME(stdout) = nullptr;
  QRT_NAME(stderr) = nullptr;
}

}  // namespace quillar_rt
