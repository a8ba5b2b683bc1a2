// Shared pieces of the fuzz harnesses: a private working folder that is the
// current directory for the whole process (the tool names its files
// relative to it), whole-file helpers, and the tool's console kept in memory
// so that a harness can read what was printed.
//
// Per input a harness must stay cheap: the working folder lies in memory
// (/dev/shm) when the machine has it, files are written with plain system
// calls, and the console is a memory stream rather than a file.
#ifndef QUILLAR_TESTS_FUZZ_FUZZ_SUPPORT_H
#define QUILLAR_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Every harness defines these two.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace quillar_fuzz {

// A failed property: report it the way a sanitizer would, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] inline void Fail(const std::string &what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool condition, const std::string &what) {
  if (!condition) Fail(what);
}

// Where the working folder is made: memory-backed /dev/shm when there is one,
// else $TMPDIR or /tmp.
inline std::string WorkParent() {
  struct stat info;
  if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  const char *tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
}

// A fresh folder, made the current directory once per process and removed
// at exit.
inline const std::string &WorkDir() {
  // Never destroyed: the exit handler that removes the folder needs it.
  static const std::string *dir = [] {
    std::string pattern = WorkParent() + "/quillar-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::filesystem::current_path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::current_path("/", ignored);
      std::filesystem::remove_all(WorkDir(), ignored);
    });
    return new std::string(pattern);
  }();
  return *dir;
}

// libFuzzer reads its arguments after LLVMFuzzerInitialize, when the working
// folder is already the current directory. Paths given relative to the
// caller's folder (corpus folders, files, and the path options) are made
// absolute first, so that they still name what the caller meant.
inline void AbsoluteArguments(int *argc, char ***argv) {
  if (argc == nullptr || argv == nullptr || *argv == nullptr) return;
  static const char *const kPathOptions[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                             "-merge_control_file=", "-features_dir="};
  const std::string here = std::filesystem::current_path().string() + "/";
  auto absolute = [&here](const std::string &path) {
    return path.empty() || path[0] == '/' ? path : here + path;
  };
  static std::vector<std::string> texts;  // kept: the new argv points into them
  static std::vector<char *> pointers;
  for (int i = 0; i < *argc; ++i) {
    std::string argument = (*argv)[i];
    if (i == 0) {
      // The program itself: libFuzzer insists that it stays as it was.
    } else if (argument[0] != '-') {
      argument = absolute(argument);
    } else {
      for (const char *option : kPathOptions) {
        const size_t length = std::strlen(option);
        if (argument.compare(0, length, option) == 0) {
          argument = option + absolute(argument.substr(length));
        }
      }
    }
    texts.push_back(argument);
  }
  for (std::string &text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
}

// Writes a whole file (replacing it) with plain system calls.
inline void WriteBytes(const char *name, const void *data, size_t size) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail(std::string("cannot write ") + name);
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0) Fail(std::string("cannot write ") + name);
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  close(fd);
}

inline std::string ReadBytes(const std::string &name) {
  std::string bytes;
  const int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof(chunk))) > 0) bytes.append(chunk, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

// A C stream over a fixed memory buffer that can stand in for stdout or
// stderr (glibc's standard streams are plain variables). Output beyond the
// buffer fails the input rather than being lost unseen.
class MemoryStream {
 public:
  explicit MemoryStream(size_t size) : buffer_(size) {
    stream_ = fmemopen(buffer_.data(), buffer_.size(), "w");
    if (stream_ == nullptr) std::abort();
  }
  FILE *Stream() const { return stream_; }
  // Forgets what was written.
  void Clear() {
    std::fflush(stream_);
    std::rewind(stream_);
  }
  std::string Text() const {
    std::fflush(stream_);
    const long end = std::ftell(stream_);
    Check(end >= 0 && static_cast<size_t>(end) + 1 < buffer_.size(), "captured output overflows");
    return std::string(buffer_.data(), static_cast<size_t>(end));
  }

 private:
  std::vector<char> buffer_;
  FILE *stream_ = nullptr;
};

// The tool prints through the C library's stdout. Pointing stdout at a memory
// stream keeps the fuzzer's terminal quiet and lets a harness read back what
// one input printed.
class Console {
 public:
  static void Capture() {
    std::fflush(stdout);
    stdout = Memory().Stream();
  }
  static void Clear() { Memory().Clear(); }
  static std::string Text() { return Memory().Text(); }

 private:
  static MemoryStream &Memory() {
    static MemoryStream *memory = new MemoryStream(1 << 20);  // never destroyed
    return *memory;
  }
};

// What every harness does first: its arguments made absolute, the working
// folder made the current directory, the console captured.
inline void Start(int *argc, char ***argv) {
  AbsoluteArguments(argc, argv);
  WorkDir();
  Console::Capture();
}

}  // namespace quillar_fuzz

#endif  // QUILLAR_TESTS_FUZZ_FUZZ_SUPPORT_H
