// The runtime's file and console streams over a fake firmware: a shell
// protocol that keeps files in memory and a console that records what it is
// sent. The constructors run as the entry point runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/firmware/startup.h"
#include "platform/uefi/shell_protocol.h"
#include "platform/uefi/stream_names.h"

namespace {

// --- fake firmware -------------------------------------------------------

struct FakeFile {
  std::u16string name;
  uint64_t position = 0;
  bool writable = false;
};

std::map<std::u16string, std::vector<unsigned char>> gFiles;
// A file's times as the FAT driver hands them out from its directory entry: a
// zero or out-of-range FAT date comes out as it stands (a zero date as year
// 1980, month 0, day 0). Files without an entry here carry kStoredTime.
struct FakeDates {
  EFI_TIME create, modify;
};
std::map<std::u16string, FakeDates> gDates;
constexpr EFI_TIME kStoredTime = {2019, 6, 3, 14, 20, 8, 0, 0, 0, 0, 0};
// The firmware's clock: a write stamps the file's modification time with it.
constexpr EFI_TIME kWriteTime = {2026, 12, 15, 9, 30, 42, 0, 0, 0, 0, 0};
std::vector<std::u16string> gDirectories;
std::u16string gConsole;
int gOpenHandles = 0;
// Bytes the volume can still take; a write that needs more fails whole, as on
// a full FAT volume.
size_t gVolumeRoom = SIZE_MAX;
// What each shell call returns. A call that does not return EFI_SUCCESS
// leaves the files as they were (a warning included: the shell reports a
// delete or a write-out that did not happen only with one); a close closes
// the handle whatever it returns.
struct FakeStatuses {
  EFI_STATUS open, del, setInfo, flush, close, read, write, position, size;
};
FakeStatuses gStatus;
// The open returns its status without a handle.
bool gOpenGivesNoHandle = false;

bool IsDirectoryName(const std::u16string &name) {
  for (const auto &dir : gDirectories) {
    if (dir == name) return true;
  }
  return false;
}

EFI_STATUS FakeOpenFileByName(const CHAR16 *name, SHELL_FILE_HANDLE *handle, uint64_t mode) {
  std::u16string key(name);
  bool exists = gFiles.count(key) != 0 || IsDirectoryName(key);
  if (!exists) {
    if ((mode & EFI_FILE_MODE_CREATE) == 0) return EFI_NOT_FOUND;
    gFiles[key] = {};
  }
  if (gOpenGivesNoHandle) return gStatus.open;
  *handle = new FakeFile{key, 0, (mode & EFI_FILE_MODE_WRITE) != 0};
  ++gOpenHandles;
  return gStatus.open;
}

EFI_STATUS FakeCloseFile(SHELL_FILE_HANDLE handle) {
  delete static_cast<FakeFile *>(handle);
  --gOpenHandles;
  return gStatus.close;
}

// The shell closes the handle whether or not the file could be deleted.
EFI_STATUS FakeDeleteFile(SHELL_FILE_HANDLE handle) {
  if (gStatus.del == EFI_SUCCESS) gFiles.erase(static_cast<FakeFile *>(handle)->name);
  EFI_STATUS closed = FakeCloseFile(handle);
  return gStatus.del == EFI_SUCCESS ? closed : gStatus.del;
}

// As on FAT: a handle opened for reading only may not be flushed.
EFI_STATUS FakeFlushFile(SHELL_FILE_HANDLE handle) {
  return static_cast<FakeFile *>(handle)->writable ? gStatus.flush : EFI_ACCESS_DENIED;
}

EFI_STATUS FakeReadFile(SHELL_FILE_HANDLE handle, UINTN *size, void *buffer) {
  if (gStatus.read != EFI_SUCCESS) return gStatus.read;
  FakeFile *file = static_cast<FakeFile *>(handle);
  const auto &data = gFiles[file->name];
  UINTN available = file->position < data.size() ? data.size() - file->position : 0;
  if (*size > available) *size = available;
  if (*size == 0) return EFI_SUCCESS;  // an empty file has no data to copy from
  std::memcpy(buffer, data.data() + file->position, *size);
  file->position += *size;
  return EFI_SUCCESS;
}

FakeDates &StoredDates(const std::u16string &name) {
  auto found = gDates.find(name);
  if (found == gDates.end()) found = gDates.emplace(name, FakeDates{kStoredTime, kStoredTime}).first;
  return found->second;
}

EFI_STATUS FakeWriteFile(SHELL_FILE_HANDLE handle, UINTN *size, void *buffer) {
  if (gStatus.write != EFI_SUCCESS) return gStatus.write;
  FakeFile *file = static_cast<FakeFile *>(handle);
  auto &data = gFiles[file->name];
  const size_t growth = file->position + *size > data.size() ? file->position + *size - data.size() : 0;
  if (growth > gVolumeRoom) {
    *size = 0;
    return EFI_DEVICE_ERROR;
  }
  gVolumeRoom -= growth;
  if (data.size() < file->position + *size) data.resize(file->position + *size);
  std::memcpy(data.data() + file->position, buffer, *size);
  file->position += *size;
  StoredDates(file->name).modify = kWriteTime;
  return EFI_SUCCESS;
}

EFI_STATUS FakeSetFilePosition(SHELL_FILE_HANDLE handle, uint64_t position) {
  if (gStatus.position != EFI_SUCCESS) return gStatus.position;
  static_cast<FakeFile *>(handle)->position = position;
  return EFI_SUCCESS;
}

EFI_STATUS FakeGetFileSize(SHELL_FILE_HANDLE handle, uint64_t *size) {
  if (gStatus.size != EFI_SUCCESS) {
    *size = 0;
    return gStatus.size;
  }
  *size = gFiles[static_cast<FakeFile *>(handle)->name].size();
  return EFI_SUCCESS;
}

EFI_FILE_INFO *FakeGetFileInfo(SHELL_FILE_HANDLE handle) {
  const std::u16string &name = static_cast<FakeFile *>(handle)->name;
  auto *info = static_cast<EFI_FILE_INFO *>(std::calloc(1, sizeof(EFI_FILE_INFO)));
  info->Size = sizeof(EFI_FILE_INFO);
  info->Attribute = IsDirectoryName(name) ? EFI_FILE_DIRECTORY : 0;
  info->FileSize = gFiles.count(name) != 0 ? gFiles[name].size() : 0;
  info->CreateTime = StoredDates(name).create;
  info->LastAccessTime = StoredDates(name).modify;
  info->ModificationTime = StoredDates(name).modify;
  return info;
}

bool IsZeroTime(const EFI_TIME &t) {
  static const EFI_TIME zero = {};
  return std::memcmp(&t, &zero, sizeof(EFI_TIME)) == 0;
}

// A time that a FAT directory entry can hold and that names a real moment.
bool IsValidFatTime(const EFI_TIME &t) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.Year < 1980 || t.Year > 2107 || t.Month < 1 || t.Month > 12) return false;
  const bool leap = t.Year % 4 == 0 && (t.Year % 100 != 0 || t.Year % 400 == 0);
  const int days = kDays[t.Month - 1] + (t.Month == 2 && leap ? 1 : 0);
  return t.Day >= 1 && t.Day <= days && t.Hour < 24 && t.Minute < 60 && t.Second < 60 &&
         t.Nanosecond < 1000000000u;
}

// As the FAT driver takes an info back, on a handle opened for writing: a
// creation or modification time that is all zero keeps the file's own; any
// other must be a valid date, which then replaces the file's, or the whole
// call is refused. The size is set last.
EFI_STATUS FakeSetFileInfo(SHELL_FILE_HANDLE handle, const EFI_FILE_INFO *info) {
  FakeFile *file = static_cast<FakeFile *>(handle);
  if (info->Size < sizeof(EFI_FILE_INFO) || (info->Attribute & EFI_FILE_DIRECTORY) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (!file->writable) return EFI_ACCESS_DENIED;
  for (const EFI_TIME *t : {&info->CreateTime, &info->ModificationTime}) {
    if (!IsZeroTime(*t) && !IsValidFatTime(*t)) return EFI_INVALID_PARAMETER;
  }
  if (gStatus.setInfo != EFI_SUCCESS) return gStatus.setInfo;
  FakeDates &dates = StoredDates(file->name);
  if (!IsZeroTime(info->CreateTime)) dates.create = info->CreateTime;
  if (!IsZeroTime(info->ModificationTime)) dates.modify = info->ModificationTime;
  gFiles[file->name].resize(info->FileSize);
  return EFI_SUCCESS;
}

EFI_STATUS FakeFreePool(void *buffer) {
  std::free(buffer);
  return EFI_SUCCESS;
}

EFI_STATUS FakeAllocatePool(uint32_t, UINTN size, void **buffer) {
  *buffer = std::malloc(size);
  return EFI_SUCCESS;
}

EFI_SHELL_PROTOCOL gFakeShell;

EFI_STATUS FakeOpenProtocol(EFI_HANDLE, const EFI_GUID *, void **, EFI_HANDLE, EFI_HANDLE,
                            uint32_t) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS FakeLocateProtocol(const EFI_GUID *guid, void *, void **interface) {
  static const EFI_GUID kShell = EFI_SHELL_PROTOCOL_GUID;
  if (std::memcmp(guid, &kShell, sizeof(EFI_GUID)) == 0) {
    *interface = &gFakeShell;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS FakeOutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, const CHAR16 *text) {
  gConsole += text;
  return EFI_SUCCESS;
}

class UefiStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    gFiles.clear();
    gDates.clear();
    gDirectories.clear();
    gConsole.clear();
    gOpenHandles = 0;
    gVolumeRoom = SIZE_MAX;
    gStatus = {};
    gOpenGivesNoHandle = false;
    gFakeShell = {};
    gFakeShell.OpenFileByName = FakeOpenFileByName;
    gFakeShell.CloseFile = FakeCloseFile;
    gFakeShell.DeleteFile = FakeDeleteFile;
    gFakeShell.FlushFile = FakeFlushFile;
    gFakeShell.SetFileInfo = FakeSetFileInfo;
    gFakeShell.ReadFile = FakeReadFile;
    gFakeShell.WriteFile = FakeWriteFile;
    gFakeShell.SetFilePosition = FakeSetFilePosition;
    gFakeShell.GetFileSize = FakeGetFileSize;
    gFakeShell.GetFileInfo = FakeGetFileInfo;
    boot_ = {};
    boot_.AllocatePool = FakeAllocatePool;
    boot_.FreePool = FakeFreePool;
    boot_.OpenProtocol = FakeOpenProtocol;
    boot_.LocateProtocol = FakeLocateProtocol;
    conOut_ = {};
    conOut_.OutputString = FakeOutputString;
    system_ = {};
    system_.BootServices = &boot_;
    system_.RuntimeServices = &runtime_;
    system_.ConOut = &conOut_;
    EFI_HANDLE image = &image_;
    ASSERT_EQ(UefiBootServicesTableLibConstructor(image, &system_), EFI_SUCCESS);
    ASSERT_EQ(__Cons_construct(image, &system_), EFI_SUCCESS);
    ASSERT_EQ(ShellLibConstructor(image, &system_), EFI_SUCCESS);
    ASSERT_EQ(__ctor_DevShell(image, &system_), EFI_SUCCESS);
    quillar_rt_stdout = quillar_rt_fopen("stdout:", "w");
    ASSERT_NE(quillar_rt_stdout, nullptr);
  }

  void TearDown() override {
    quillar_rt::CloseAllStreams();
    EXPECT_EQ(gOpenHandles, 0) << "a stream left a shell file open";
    __dtor_DevShell(&image_, &system_);
    ShellLibDestructor(&image_, &system_);
    __Cons_deconstruct(&image_, &system_);
  }

  static std::string Contents(const char16_t *name) {
    const auto &data = gFiles[name];
    return std::string(data.begin(), data.end());
  }

  int image_ = 0;
  EFI_BOOT_SERVICES boot_;
  EFI_RUNTIME_SERVICES runtime_;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL conOut_;
  EFI_SYSTEM_TABLE system_;
};

// --- tests ----------------------------------------------------------------

TEST_F(UefiStreams, PrintfReachesTheConsoleAsLatin1WithCrLf) {
  EXPECT_EQ(quillar_rt_printf("NIC%d\nb\xE9t\n", 3), 9);
  EXPECT_EQ(gConsole, u"NIC3\r\nb\u00E9t\r\n");
  // Longer than the console's conversion chunk and the format staging.
  std::string line(700, 'x');
  quillar_rt_printf("%s\n", line.c_str());
  EXPECT_EQ(gConsole.size(), 11u + 700u + 2u);
}

TEST_F(UefiStreams, WrittenBytesReadBackUnchanged) {
  QuillarFile *f = quillar_rt_fopen("VPD.bin", "wb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  for (int i = 0; i < 195; ++i) bytes += static_cast<char>(i * 7);
  bytes += "\r\n\n\x1A";
  EXPECT_EQ(quillar_rt_fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  EXPECT_EQ(quillar_rt_fclose(f), 0);
  EXPECT_EQ(Contents(u"VPD.bin"), bytes);

  f = quillar_rt_fopen("VPD.bin", "rb");
  ASSERT_NE(f, nullptr);
  std::string back(bytes.size() + 10, '\0');
  EXPECT_EQ(quillar_rt_fread(&back[0], 1, back.size(), f), bytes.size());
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(quillar_rt_feof(f), 1);
  quillar_rt_fclose(f);
}

TEST_F(UefiStreams, WriteModesEmptyTheFileAndReadModesNeedIt) {
  gFiles[u"VPDInfo.txt"] = std::vector<unsigned char>(5000, 'o');
  for (const char *mode : {"w", "wt", "wb"}) {
    QuillarFile *f = quillar_rt_fopen("VPDInfo.txt", mode);
    ASSERT_NE(f, nullptr) << mode;
    quillar_rt_fputs("new\n", f);
    quillar_rt_fclose(f);
    EXPECT_EQ(Contents(u"VPDInfo.txt"), "new\n") << mode;
  }
  for (const char *mode : {"r", "rt", "rb", "r+b"}) {
    EXPECT_EQ(quillar_rt_fopen("Quillar.cfg", mode), nullptr) << mode;
  }
  EXPECT_EQ(gFiles.count(u"Quillar.cfg"), 0u);
  EXPECT_EQ(quillar_rt_fopen("VPDInfo.txt", "a"), nullptr);
  EXPECT_EQ(quillar_rt_fopen("VPDInfo.txt", "rx"), nullptr);
}

// VPDInfo.txt or VPD.bin written again over a longer file of an earlier run,
// while the shell fails to delete it (reported only with a warning) or to
// empty it. The tool is never told of success over a file that keeps the old
// tail: the file holds exactly the new bytes, or fclose gives -1, or fopen
// gives no stream and the file is as it was.
TEST_F(UefiStreams, RewriteLeavesExactlyTheNewBytesOrFails) {
  std::string earlier;
  for (int lan = 0; lan < 30; ++lan) earlier += "LAN" + std::to_string(lan % 10) + " : 00A0C9112233\n";
  ASSERT_EQ(earlier.size(), 600u);
  struct Case {
    const char *shell;
    EFI_STATUS del;
    EFI_STATUS setInfo;
    bool opens;  // the file is emptied in place, so only a failed emptying fails the open
  };
  const Case cases[] = {
      {"delete fails with a warning", EFI_WARN_DELETE_FAILURE, EFI_SUCCESS, true},
      {"emptying fails with a warning", EFI_SUCCESS, EFI_WARN_WRITE_FAILURE, false},
      {"emptying fails", EFI_SUCCESS, EFI_ACCESS_DENIED, false},
  };
  for (const Case &c : cases) {
    for (const char *mode : {"w", "wt", "wb"}) {
      SCOPED_TRACE(std::string(c.shell) + ", mode " + mode);
      gFiles[u"VPDInfo.txt"] = std::vector<unsigned char>(earlier.begin(), earlier.end());
      gStatus.del = c.del;
      gStatus.setInfo = c.setInfo;
      QuillarFile *f = quillar_rt_fopen("VPDInfo.txt", mode);
      EXPECT_EQ(f != nullptr, c.opens);
      if (f == nullptr) {
        EXPECT_EQ(Contents(u"VPDInfo.txt"), earlier);
        continue;
      }
      if (mode[1] == 'b') {
        EXPECT_EQ(quillar_rt_fwrite("new\n", 1, 4, f), 4u);
      } else {
        EXPECT_EQ(quillar_rt_fputs("new\n", f), 0);
      }
      const int closed = quillar_rt_fclose(f);
      if (closed == 0) {
        EXPECT_EQ(Contents(u"VPDInfo.txt"), "new\n");
      } else {
        EXPECT_EQ(closed, -1);
      }
    }
  }
}

// Files on real FAT volumes carry any dates in their directory entries: zero
// ones (DOS-era writers, Linux's msdos file system) and out-of-range ones.
// The shell hands them out as they stand, and the FAT driver refuses to set a
// time that is not a valid date. A rewrite empties such a file all the same
// and leaves exactly the new bytes; the file keeps its creation date, and its
// modification date becomes the time of the write.
TEST_F(UefiStreams, RewriteOfAFileWithAnyDatesLeavesExactlyTheNewBytes) {
  const EFI_TIME kZero1980 = {1980, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char *dates;
    FakeDates stored;
  };
  const Case cases[] = {
      {"zero creation date and time", {kZero1980, kStoredTime}},
      {"zero modification date and time", {kStoredTime, kZero1980}},
      {"both zero", {kZero1980, kZero1980}},
      {"creation month 0", {{2021, 0, 10, 8, 0, 0, 0, 0, 0, 0, 0}, kStoredTime}},
      {"creation month 13", {{2021, 13, 10, 8, 0, 0, 0, 0, 0, 0, 0}, kStoredTime}},
      {"modification day 0", {kStoredTime, {2021, 5, 0, 8, 0, 0, 0, 0, 0, 0, 0}}},
      {"modification April 31", {kStoredTime, {2021, 4, 31, 8, 0, 0, 0, 0, 0, 0, 0}}},
      {"creation February 29 of 2023", {{2023, 2, 29, 8, 0, 0, 0, 0, 0, 0, 0}, kStoredTime}},
      {"modification hour 24", {kStoredTime, {2021, 5, 7, 24, 0, 0, 0, 0, 0, 0, 0}}},
      {"creation second 60", {{2021, 5, 7, 23, 59, 60, 0, 0, 0, 0, 0}, kStoredTime}},
      {"valid dates", {{2008, 2, 29, 23, 59, 58, 0, 0, 0, 0, 0}, kStoredTime}},
  };
  const std::string earlier(1000, 'o');
  for (const Case &c : cases) {
    for (const char *mode : {"w", "wt", "wb"}) {
      SCOPED_TRACE(std::string(c.dates) + ", mode " + mode);
      gFiles[u"VPD.bin"] = std::vector<unsigned char>(earlier.begin(), earlier.end());
      gDates[u"VPD.bin"] = c.stored;
      QuillarFile *f = quillar_rt_fopen("VPD.bin", mode);
      if (f == nullptr) {
        ADD_FAILURE() << "the file could not be opened for writing";
        continue;
      }
      EXPECT_EQ(quillar_rt_fwrite("new\n", 1, 4, f), 4u);
      EXPECT_EQ(quillar_rt_fclose(f), 0);
      EXPECT_EQ(Contents(u"VPD.bin"), "new\n");
      EXPECT_EQ(std::memcmp(&gDates[u"VPD.bin"].create, &c.stored.create, sizeof(EFI_TIME)), 0)
          << "the creation date changed";
      EXPECT_EQ(std::memcmp(&gDates[u"VPD.bin"].modify, &kWriteTime, sizeof(EFI_TIME)), 0)
          << "the modification date is not the time of the write";
    }
  }
}

// An open that comes back with a warning, or with success but no handle,
// hands out no stream; a handle that came with the warning is closed (the
// teardown checks that none is left open) and the file is as it was.
TEST_F(UefiStreams, OpenWithoutCleanSuccessGivesNoStream) {
  struct Case {
    EFI_STATUS status;
    bool givesHandle;
  };
  const Case cases[] = {{EFI_WARN_FILE_SYSTEM, true}, {EFI_WARN_STALE_DATA, true}, {EFI_SUCCESS, false}};
  for (const Case &c : cases) {
    for (const char *mode : {"r", "r+b", "w", "wb"}) {
      SCOPED_TRACE("status " + std::to_string(c.status) + ", mode " + mode);
      gFiles[u"VPD.bin"] = std::vector<unsigned char>(195, 'v');
      gStatus.open = c.status;
      gOpenGivesNoHandle = !c.givesHandle;
      EXPECT_EQ(quillar_rt_fopen("VPD.bin", mode), nullptr);
      EXPECT_EQ(gOpenHandles, 0);
      EXPECT_EQ(Contents(u"VPD.bin"), std::string(195, 'v'));
    }
  }
}

TEST_F(UefiStreams, DirectoriesAreRefused) {
  gDirectories.push_back(u"Quillar.cfg");
  EXPECT_EQ(quillar_rt_fopen("Quillar.cfg", "r"), nullptr);
  EXPECT_EQ(quillar_rt_fopen("Quillar.cfg", "w"), nullptr);
}

TEST_F(UefiStreams, FgetsSplitsLongLinesAndKeepsLineEnds) {
  std::string text = "VENDOR:8086\r\nDEVICE:1593\n" + std::string(40, 'L') + "\nlast";
  gFiles[u"Quillar.cfg"] = std::vector<unsigned char>(text.begin(), text.end());
  QuillarFile *f = quillar_rt_fopen("Quillar.cfg", "r");
  ASSERT_NE(f, nullptr);
  char line[16];
  std::vector<std::string> lines;
  while (quillar_rt_fgets(line, sizeof(line), f) != nullptr) lines.push_back(line);
  std::vector<std::string> expected = {"VENDOR:8086\r\n", "DEVICE:1593\n", std::string(15, 'L'),
                                       std::string(15, 'L'), std::string(10, 'L') + "\n", "last"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(quillar_rt_feof(f), 1);
  quillar_rt_fclose(f);
}

// fgets as the host's C library has it, for every buffer size down to 1 (room
// for the terminating zero only: an empty string, whatever the file holds),
// up to and after the end of the file. A call that returns no line leaves the
// buffer as it was.
TEST_F(UefiStreams, FgetsMatchesTheHostForEverySize) {
  const std::vector<std::string> contents = {"", "a", "\n", "ab\ncd\n", "VENDOR:8086\r\nDEVICE:1593"};
  for (const std::string &content : contents) {
    for (int size : {1, 2, 3, 5, 80}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", file '" + content + "'");
      gFiles[u"Quillar.cfg"] = std::vector<unsigned char>(content.begin(), content.end());
      QuillarFile *ours = quillar_rt_fopen("Quillar.cfg", "r");
      ASSERT_NE(ours, nullptr);
      FILE *host = tmpfile();
      ASSERT_NE(host, nullptr);
      ASSERT_EQ(fwrite(content.data(), 1, content.size(), host), content.size());
      rewind(host);
      for (size_t call = 0; call < content.size() + 2; ++call) {
        std::vector<char> ourLine(size, 'Z');
        std::vector<char> hostLine(size, 'Z');
        const bool ourResult = quillar_rt_fgets(ourLine.data(), size, ours) != nullptr;
        const bool hostResult = fgets(hostLine.data(), size, host) != nullptr;
        EXPECT_EQ(ourResult, hostResult) << "call " << call;
        EXPECT_EQ(ourLine, hostLine) << "call " << call;
      }
      fclose(host);
      quillar_rt_fclose(ours);
    }
  }
}

TEST_F(UefiStreams, ReadWriteStreamSeeksAcrossBufferBoundaries) {
  // An NVM image larger than the stream buffer, changed in place with r+b as
  // the SDK stand-in does: reads, writes and seeks interleaved.
  std::vector<unsigned char> image(3 * 4096 + 100);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i);
  gFiles[u"nvm.bin"] = image;
  QuillarFile *f = quillar_rt_fopen("nvm.bin", "r+b");
  ASSERT_NE(f, nullptr);

  unsigned char word[2];
  ASSERT_EQ(quillar_rt_fseek(f, 8190, 0), 0);
  ASSERT_EQ(quillar_rt_fread(word, 1, 2, f), 2u);
  EXPECT_EQ(word[0], image[8190]);
  EXPECT_EQ(quillar_rt_ftell(f), 8192);

  // A write right after a read goes where the read stopped.
  const unsigned char patch[3] = {0xAA, 0xBB, 0xCC};
  ASSERT_EQ(quillar_rt_fseek(f, 0, 1), 0);
  ASSERT_EQ(quillar_rt_fwrite(patch, 1, 3, f), 3u);
  EXPECT_EQ(quillar_rt_ftell(f), 8195);
  image[8192] = 0xAA;
  image[8193] = 0xBB;
  image[8194] = 0xCC;

  // Reading back through the same stream sees the write before any flush.
  ASSERT_EQ(quillar_rt_fseek(f, 8191, 0), 0);
  unsigned char back[4];
  ASSERT_EQ(quillar_rt_fread(back, 1, 4, f), 4u);
  EXPECT_EQ(std::memcmp(back, &image[8191], 4), 0);

  ASSERT_EQ(quillar_rt_fseek(f, -10, 2), 0);
  EXPECT_EQ(quillar_rt_ftell(f), static_cast<long>(image.size() - 10));
  EXPECT_NE(quillar_rt_fseek(f, -1, 0), 0);
  EXPECT_EQ(quillar_rt_fclose(f), 0);
  EXPECT_EQ(gFiles[u"nvm.bin"], image);
}

TEST_F(UefiStreams, LargeWritesAndFprintfArriveWhole) {
  QuillarFile *f = quillar_rt_fopen("big.bin", "w+b");
  ASSERT_NE(f, nullptr);
  std::string block(10000, 'q');
  EXPECT_EQ(quillar_rt_fwrite(block.data(), 2, 5000, f), 5000u);
  EXPECT_EQ(quillar_rt_fprintf(f, "%s - Tag: %s\n", "Serial Number", "SN"), 24);
  EXPECT_EQ(quillar_rt_fflush(f), 0);
  EXPECT_EQ(Contents(u"big.bin"), block + "Serial Number - Tag: SN\n");
  quillar_rt_fclose(f);
}

// A full volume: the results tell the caller that the bytes did not reach
// the file, whether the write-out happens at once, in a later call or at the
// close.
TEST_F(UefiStreams, FullVolumeFailsTheWriteOrTheClose) {
  gVolumeRoom = 0;
  QuillarFile *f = quillar_rt_fopen("VPD.bin", "wb");
  ASSERT_NE(f, nullptr);
  const std::string record(195, 'r');
  EXPECT_EQ(quillar_rt_fwrite(record.data(), 1, record.size(), f), record.size());  // buffered
  EXPECT_EQ(quillar_rt_fclose(f), -1);
  EXPECT_EQ(Contents(u"VPD.bin"), "");

  f = quillar_rt_fopen("VPDInfo.txt", "wt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(quillar_rt_fprintf(f, "ID : %s\n", "Corvantyne Network Adapter"), 32);
  EXPECT_EQ(quillar_rt_fclose(f), -1);

  // More than the stream's buffer: the write-out inside fwrite fails, and so
  // do a later fprintf that needs another write-out and the close.
  f = quillar_rt_fopen("big.bin", "wb");
  ASSERT_NE(f, nullptr);
  const std::string block(5000, 'q');
  EXPECT_LT(quillar_rt_fwrite(block.data(), 1, block.size(), f), block.size());
  const std::string line(300, 'x');
  EXPECT_EQ(quillar_rt_fprintf(f, "%s%s%s%s%s%s%s%s%s%s%s%s%s%s", line.c_str(), line.c_str(),
                               line.c_str(), line.c_str(), line.c_str(), line.c_str(), line.c_str(),
                               line.c_str(), line.c_str(), line.c_str(), line.c_str(), line.c_str(),
                               line.c_str(), line.c_str()),
            -1);
  EXPECT_EQ(quillar_rt_fclose(f), -1);
}

// An earlier failed write-out fails the close even when the last one works.
TEST_F(UefiStreams, EarlierFailedWriteOutFailsTheClose) {
  gVolumeRoom = 4096;
  QuillarFile *f = quillar_rt_fopen("big.bin", "wb");
  ASSERT_NE(f, nullptr);
  const std::string block(4096 + 4096 + 10, 'q');
  EXPECT_LT(quillar_rt_fwrite(block.data(), 1, block.size(), f), block.size());
  gVolumeRoom = SIZE_MAX;
  EXPECT_EQ(quillar_rt_fclose(f), -1);
}

TEST_F(UefiStreams, FailingShellCloseFailsTheClose) {
  QuillarFile *f = quillar_rt_fopen("VPDInfo.txt", "wt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(quillar_rt_fputs("line\n", f), 0);
  gStatus.close = EFI_DEVICE_ERROR;
  EXPECT_EQ(quillar_rt_fclose(f), -1);
}

// The file system writes its cache out at the shell's close but may not
// report a failure there, so the close of a written stream flushes first. A
// flush or close that gives anything but success, a warning included, fails
// fclose. A stream opened for reading is not flushed (the shell refuses to)
// and closes cleanly.
TEST_F(UefiStreams, FlushOrCloseWithoutSuccessFailsTheClose) {
  struct Case {
    const char *shell;
    EFI_STATUS flush;
    EFI_STATUS close;
  };
  const Case cases[] = {{"flush warns of a failed write", EFI_WARN_WRITE_FAILURE, EFI_SUCCESS},
                        {"flush fails", EFI_DEVICE_ERROR, EFI_SUCCESS},
                        {"close warns of a failed write", EFI_SUCCESS, EFI_WARN_WRITE_FAILURE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shell);
    QuillarFile *f = quillar_rt_fopen("VPDInfo.txt", "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(quillar_rt_fputs("line\n", f), 0);
    gStatus.flush = c.flush;
    gStatus.close = c.close;
    EXPECT_EQ(quillar_rt_fclose(f), -1);
    gStatus = {};
  }
  QuillarFile *f = quillar_rt_fopen("VPDInfo.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(quillar_rt_fclose(f), 0);
}

// A read, write, positioning or size query that comes back with a warning
// fails what depends on it instead of handing out bytes, a position or a
// success that the shell did not vouch for.
TEST_F(UefiStreams, WarningsFromReadsWritesAndPositionsFail) {
  struct Case {
    const char *call;
    EFI_STATUS FakeStatuses::*status;
    EFI_STATUS warning;
    bool readFails;
    bool writeFails;
    bool seekToEndFails;
  };
  const Case cases[] = {
      {"ReadFile", &FakeStatuses::read, EFI_WARN_BUFFER_TOO_SMALL, true, false, false},
      {"WriteFile", &FakeStatuses::write, EFI_WARN_WRITE_FAILURE, false, true, false},
      {"SetFilePosition", &FakeStatuses::position, EFI_WARN_STALE_DATA, true, true, false},
      {"GetFileSize", &FakeStatuses::size, EFI_WARN_STALE_DATA, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    gFiles[u"nvm.bin"] = std::vector<unsigned char>(100, 'n');
    QuillarFile *f = quillar_rt_fopen("nvm.bin", "r+b");
    ASSERT_NE(f, nullptr);
    gStatus.*c.status = c.warning;
    unsigned char bytes[10] = {};
    EXPECT_EQ(quillar_rt_fread(bytes, 1, sizeof(bytes), f) == 0, c.readFails);
    EXPECT_EQ(quillar_rt_fseek(f, 0, 2) == -1, c.seekToEndFails);
    EXPECT_EQ(quillar_rt_fseek(f, 0, 0), 0);
    EXPECT_EQ(quillar_rt_fwrite(bytes, 1, sizeof(bytes), f), sizeof(bytes));  // buffered
    EXPECT_EQ(quillar_rt_fclose(f) == -1, c.writeFails);
    gStatus = {};
  }
}

TEST_F(UefiStreams, ClosingAllStreamsFlushesFilesLeftOpen) {
  QuillarFile *f = quillar_rt_fopen("left.txt", "w");
  ASSERT_NE(f, nullptr);
  quillar_rt_fputs("pending", f);
  EXPECT_EQ(Contents(u"left.txt"), "");
  quillar_rt::CloseAllStreams();
  EXPECT_EQ(Contents(u"left.txt"), "pending");
  EXPECT_EQ(quillar_rt_stdout, nullptr);
  // Printing without a standard output fails instead of crashing.
  EXPECT_EQ(quillar_rt_printf("x"), -1);
}

TEST_F(UefiStreams, StreamTableRunsOutCleanly) {
  std::vector<QuillarFile *> open;
  for (int i = 0; i < 40; ++i) {
    QuillarFile *f = quillar_rt_fopen(("f" + std::to_string(i)).c_str(), "w");
    if (f == nullptr) break;
    open.push_back(f);
  }
  EXPECT_LT(open.size(), 40u);
  EXPECT_GT(open.size(), 8u);
  quillar_rt_fclose(open.back());
  EXPECT_NE(quillar_rt_fopen("again", "w"), nullptr);
}

}  // namespace
