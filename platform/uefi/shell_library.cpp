// The shell library: finds the shell protocol through which the runtime
// reaches files. Without a shell the runtime cannot work, so its absence
// fails the constructor.
#include "platform/firmware/startup.h"
#include "platform/uefi/firmware_tables.h"

namespace quillar_rt {
EFI_SHELL_PROTOCOL *gShell = nullptr;
}  // namespace quillar_rt

using quillar_rt::gShell;

extern "C" EFI_STATUS EFIAPI ShellLibConstructor(EFI_HANDLE ImageHandle,
                                                 EFI_SYSTEM_TABLE *SystemTable) {
  static const EFI_GUID kShellGuid = EFI_SHELL_PROTOCOL_GUID;
  EFI_BOOT_SERVICES *boot = SystemTable->BootServices;
  void *interface = nullptr;
  // The shell puts its protocol on the image it starts; else any instance.
  EFI_STATUS status = boot->OpenProtocol(ImageHandle, &kShellGuid, &interface, ImageHandle,
                                         nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (EFI_ERROR(status) || interface == nullptr) {
    interface = nullptr;
    status = boot->LocateProtocol(&kShellGuid, nullptr, &interface);
  }
  if (EFI_ERROR(status)) {
    return status;
  }
  if (interface == nullptr) {
    return EFI_NOT_FOUND;
  }
  gShell = static_cast<EFI_SHELL_PROTOCOL *>(interface);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI ShellLibDestructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  gShell = nullptr;
  return EFI_SUCCESS;
}
