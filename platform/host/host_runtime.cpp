// The runtime libraries of the host build. The host's own C library is up
// before the program starts, so the constructors and destructors have nothing
// to set up; each can be made to fail through the simulated firmware's
// configuration, so that the entry point's handling of every library can be
// tested.
#include <cstdio>
#include <vector>

#include "platform/firmware/startup.h"
#include "platform/host/sim_firmware.h"

namespace {

EFI_STATUS ConstructorResult(int position) {
  SimFirmwareNoteLibraryCall('c', position);
  const SimFirmwareConfig &config = SimFirmwareCurrentConfig();
  return config.FailingConstructor == position ? config.ConstructorStatus : EFI_SUCCESS;
}

EFI_STATUS DestructorResult(int position) {
  SimFirmwareNoteLibraryCall('d', position);
  return SimFirmwareCurrentConfig().FailingDestructor == position ? EFI_DEVICE_ERROR
                                                                  : EFI_SUCCESS;
}

}  // namespace

extern "C" {

EFI_STATUS EFIAPI __wchar_construct(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return ConstructorResult(1); }
EFI_STATUS EFIAPI UefiBootServicesTableLibConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  return ConstructorResult(2);
}
EFI_STATUS EFIAPI __Cons_construct(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return ConstructorResult(3); }
EFI_STATUS EFIAPI UefiRuntimeServicesTableLibConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  return ConstructorResult(4);
}
EFI_STATUS EFIAPI UefiLibraryConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  return ConstructorResult(5);
}
EFI_STATUS EFIAPI ShellLibConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return ConstructorResult(6); }
EFI_STATUS EFIAPI UefiHiiServicesLibConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  return ConstructorResult(7);
}
EFI_STATUS EFIAPI __ctor_DevShell(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return ConstructorResult(8); }

EFI_STATUS EFIAPI __dtor_DevShell(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return DestructorResult(1); }
EFI_STATUS EFIAPI ShellLibDestructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return DestructorResult(2); }
EFI_STATUS EFIAPI __Cons_deconstruct(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return DestructorResult(3); }
EFI_STATUS EFIAPI __wchar_deconstruct(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return DestructorResult(4); }

// Hands the shell's UTF-16 arguments to the tool's main as UTF-8 strings and
// returns main's result as the status.
EFI_STATUS EFIAPI ShellAppMain(UINTN Argc, CHAR16 **Argv) {
  std::vector<std::vector<char>> arguments;
  for (UINTN i = 0; i < Argc; ++i) {
    size_t length = 0;
    while (Argv[i][length] != 0) ++length;
    std::vector<char> utf8(length * 4 + 1);
    Utf16ToUtf8(Argv[i], utf8.data(), utf8.size());
    arguments.push_back(std::move(utf8));
  }
  std::vector<char *> argv;
  for (auto &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int result = QUILLAR_MAIN(static_cast<int>(Argc), argv.data());
  std::fflush(stdout);
  return static_cast<EFI_STATUS>(result);
}

}  // extern "C"
