// Shared pieces of the fuzz harnesses: a private working folder that is the
// current directory for the whole process (the tool names its files
// relative to it), whole-file helpers, and the tool's console redirected
// into a file so that a harness can read what was printed.
#ifndef QUILLAR_TESTS_FUZZ_FUZZ_SUPPORT_H
#define QUILLAR_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Every harness defines these two.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace quillar_fuzz {

// A fresh folder under /tmp, made the current directory once per process and
// removed at exit.
inline const std::string &WorkDir() {
  // Never destroyed: the exit handler that removes the folder needs it.
  static const std::string *dir = [] {
    char pattern[] = "/tmp/quillar-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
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

inline void WriteBytes(const std::string &name, const void *data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
}

inline std::string ReadBytes(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tool prints through the C library's stdout. Pointing stdout at a file
// of the work folder keeps the fuzzer's terminal quiet and lets a harness
// read back what one input printed.
class Console {
 public:
  static void Capture() {
    WorkDir();
    if (std::freopen("console.txt", "w+", stdout) == nullptr) {
      std::abort();
    }
  }
  // Forgets what earlier inputs printed.
  static void Clear() {
    std::fflush(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) std::abort();
    std::rewind(stdout);
  }
  static std::string Text() {
    std::fflush(stdout);
    return ReadBytes("console.txt");
  }
};

// A failed property: report it the way a sanitizer would, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] inline void Fail(const std::string &what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool condition, const std::string &what) {
  if (!condition) Fail(what);
}

}  // namespace quillar_fuzz

#endif  // QUILLAR_TESTS_FUZZ_FUZZ_SUPPORT_H
