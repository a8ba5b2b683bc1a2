// The image entry point: guards the run with the firmware checks, brings the
// runtime libraries and the SDK's OS layer up in a fixed order, runs main
// through the runtime's shell glue, and takes everything down again.
#include "platform/firmware/startup.h"
#include "platform/sdk/nal_sdk.h"

namespace {

struct LibraryStep {
  LIBRARY_CONSTRUCTOR Function;
  const CHAR16 *FailureMessage;
};

// The runtime libraries, in the order in which they come up.
const LibraryStep kConstructors[] = {
    {__wchar_construct, u"Wchar constructor failed\n"},
    {UefiBootServicesTableLibConstructor, u"UEFI Boot table library constructor failed\n"},
    {__Cons_construct,
     u"Console stream device (stding, stdout, stderr) library constructor failed\n"},
    {UefiRuntimeServicesTableLibConstructor, u"UEFI Runtime table library constructor failed\n"},
    {UefiLibraryConstructor, u"UEFI library constructor failed\n"},
    {ShellLibConstructor, u"UEFI Shell library constructor failed\n"},
    {UefiHiiServicesLibConstructor, u"UEFI HII library constructor failed\n"},
    {__ctor_DevShell, u"UEFI instance of the abstract Shell device constructor failed\n"},
};

// The libraries that have something to take down, in the order in which
// they go.
const LibraryStep kDestructors[] = {
    {__dtor_DevShell, u"UEFI instance of the abstract Shell device destructor failed\n"},
    {ShellLibDestructor, u"UEFI Shell library destructor failed\n"},
    {__Cons_deconstruct,
     u"Console stream device (stding, stdout, stderr) library destructor failed\n"},
    {__wchar_deconstruct, u"Wchar destructor failed\n"},
};

bool IsError(EFI_STATUS status) { return EFI_ERROR(status); }

}  // namespace

// Runs the constructors in order and stops at the first that fails, after
// printing its message; returns that status, or the last one's on success.
extern "C" EFI_STATUS EFIAPI ProcessLibraryConstructorList(EFI_HANDLE ImageHandle,
                                                           EFI_SYSTEM_TABLE *SystemTable) {
  EFI_STATUS status = EFI_SUCCESS;
  for (const LibraryStep &step : kConstructors) {
    status = step.Function(ImageHandle, SystemTable);
    if (IsError(status)) {
      Print(step.FailureMessage);
      return status;
    }
  }
  return status;
}

// Runs every destructor; a failing one gets its message and the next still
// runs.
extern "C" EFI_STATUS EFIAPI ProcessLibraryDestructorList(EFI_HANDLE ImageHandle,
                                                          EFI_SYSTEM_TABLE *SystemTable) {
  for (const LibraryStep &step : kDestructors) {
    if (IsError(step.Function(ImageHandle, SystemTable))) {
      Print(step.FailureMessage);
    }
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI _ModuleEntryPoint(EFI_HANDLE ImageHandle,
                                               EFI_SYSTEM_TABLE *SystemTable) {
  // Without a system table there is no console to report on.
  if (SystemTable == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  PrintSetSystemTable(SystemTable);

  EFI_STATUS status = ProcessLibraryConstructorList(ImageHandle, SystemTable);
  if (IsError(status)) {
    Print(u"UEFI/EADK library constructor failed.\n");
    return status;
  }

  // The two checks below have no status of their own; they end the run with
  // EFI_UNSUPPORTED so that a script sees the refusal as a failure.
  if (SystemTable->Hdr.Revision < EFI_2_30_SYSTEM_TABLE_REVISION) {
    Print(u"This application supports only UEFI 2.30 (and later). Sorry.\n");
    ProcessLibraryDestructorList(ImageHandle, SystemTable);
    return EFI_UNSUPPORTED;
  }

  static const EFI_GUID kHiiDatabaseGuid = EFI_HII_DATABASE_PROTOCOL_GUID;
  void *hiiDatabase = nullptr;
  status = SystemTable->BootServices->LocateProtocol(&kHiiDatabaseGuid, nullptr, &hiiDatabase);
  if (IsError(status)) {
    Print(u"This application requires UEFI HII protocol for proper working. Sorry.\n");
    ProcessLibraryDestructorList(ImageHandle, SystemTable);
    return status;
  }

  if (NalInitializeOs(ImageHandle, SystemTable) != NAL_SUCCESS) {
    Print(u"NAL OS initialization failed.\n");
    ProcessLibraryDestructorList(ImageHandle, SystemTable);
    return EFI_DEVICE_ERROR;
  }

  status = ShellCEntryLib(ImageHandle, SystemTable);
  NalExitOs();
  ProcessLibraryDestructorList(ImageHandle, SystemTable);
  return status;
}
