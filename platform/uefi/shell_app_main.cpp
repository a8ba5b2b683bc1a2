// The runtime's start of the program: standard streams up, arguments turned
// into 8-bit strings, main run, streams closed, main's result handed back as
// the image status.
#include "platform/firmware/startup.h"
#include "platform/libc.h"
#include "platform/uefi/stream_names.h"

namespace {

// C's exit value as an image status: 0 is success and 1 (EXIT_FAILURE) is
// EFI_ABORTED; any other value is passed on as it stands.
EFI_STATUS StatusFromExitValue(int value) {
  if (value == 0) {
    return EFI_SUCCESS;
  }
  if (value == 1) {
    return EFI_ABORTED;
  }
  return static_cast<EFI_STATUS>(static_cast<int64_t>(value));
}

size_t WideLength(const CHAR16 *text) {
  size_t length = 0;
  while (text[length] != 0) {
    ++length;
  }
  return length;
}

void FreeArguments(char **argv, UINTN argc) {
  if (argv == nullptr) {
    return;
  }
  for (UINTN i = 0; i < argc; ++i) {
    free(argv[i]);
  }
  free(argv);
}

// Each argument gets a pool buffer of three bytes per UTF-16 unit (the most
// UTF-8 needs for one) and the terminating zero.
char **ConvertArguments(UINTN argc, CHAR16 **wide) {
  char **argv = static_cast<char **>(calloc(argc + 1, sizeof(char *)));
  if (argv == nullptr) {
    return nullptr;
  }
  for (UINTN i = 0; i < argc; ++i) {
    const CHAR16 *text = (wide != nullptr && wide[i] != nullptr) ? wide[i] : u"";
    size_t size = 3 * WideLength(text) + 1;
    argv[i] = static_cast<char *>(malloc(size));
    if (argv[i] == nullptr || Utf16ToUtf8(text, argv[i], size) == 0) {
      FreeArguments(argv, argc);
      return nullptr;
    }
  }
  return argv;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ShellAppMain(UINTN Argc, CHAR16 **Argv) {
  stdin = fopen("stdin:", "r");
  stdout = fopen("stdout:", "w");
  stderr = fopen("stderr:", "w");
  char **argv = ConvertArguments(Argc, Argv);
  if (argv == nullptr) {
    quillar_rt::CloseAllStreams();
    return EFI_OUT_OF_RESOURCES;
  }
  int result = QUILLAR_MAIN(static_cast<int>(Argc), argv);
  fflush(nullptr);
  quillar_rt::CloseAllStreams();
  FreeArguments(argv, Argc);
  return StatusFromExitValue(result);
}
