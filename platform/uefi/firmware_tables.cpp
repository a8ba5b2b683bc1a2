// The table libraries: boot services, runtime services, the UEFI library and
// the HII services. Each stores what it is handed or finds, for the rest of
// the runtime.
#include "platform/uefi/firmware_tables.h"

#include "platform/firmware/startup.h"

namespace quillar_rt {

EFI_HANDLE gImageHandle = nullptr;
EFI_SYSTEM_TABLE *gSystemTable = nullptr;
EFI_BOOT_SERVICES *gBootServices = nullptr;
EFI_RUNTIME_SERVICES *gRuntimeServices = nullptr;
void *gHiiDatabase = nullptr;
void *gHiiString = nullptr;
void *gHiiConfigRouting = nullptr;
void *gHiiFont = nullptr;
void *gHiiImage = nullptr;

namespace {

void *LocateOrNull(const EFI_GUID &guid) {
  void *interface = nullptr;
  if (gBootServices == nullptr ||
      EFI_ERROR(gBootServices->LocateProtocol(&guid, nullptr, &interface))) {
    return nullptr;
  }
  return interface;
}

}  // namespace
}  // namespace quillar_rt

using namespace quillar_rt;

extern "C" EFI_STATUS EFIAPI UefiBootServicesTableLibConstructor(EFI_HANDLE ImageHandle,
                                                                 EFI_SYSTEM_TABLE *SystemTable) {
  if (ImageHandle == nullptr || SystemTable == nullptr || SystemTable->BootServices == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  gImageHandle = ImageHandle;
  gSystemTable = SystemTable;
  gBootServices = SystemTable->BootServices;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI UefiRuntimeServicesTableLibConstructor(EFI_HANDLE,
                                                                    EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr || SystemTable->RuntimeServices == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  gRuntimeServices = SystemTable->RuntimeServices;
  return EFI_SUCCESS;
}

// Nothing to set up: the boot-services library already holds the tables.
extern "C" EFI_STATUS EFIAPI UefiLibraryConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  return EFI_SUCCESS;
}

// Looks the HII protocols up for later use. A missing one is not a failure
// here: the entry point checks for the HII database itself and says so.
extern "C" EFI_STATUS EFIAPI UefiHiiServicesLibConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  static const EFI_GUID kDatabase = EFI_HII_DATABASE_PROTOCOL_GUID;
  static const EFI_GUID kString = {0x0FD96974, 0x23AA, 0x4CDC,
                                   {0xB9, 0xCB, 0x98, 0xD1, 0x77, 0x50, 0x32, 0x2A}};
  static const EFI_GUID kConfigRouting = {0x587E72D7, 0xCC50, 0x4F79,
                                          {0x82, 0x09, 0xCA, 0x29, 0x1F, 0xC1, 0xA1, 0x0F}};
  static const EFI_GUID kFont = {0xE9CA4775, 0x8657, 0x47FC,
                                 {0x97, 0xE7, 0x7E, 0xD6, 0x5A, 0x08, 0x43, 0x24}};
  static const EFI_GUID kImage = {0x31A6406A, 0x6BDF, 0x4E46,
                                  {0xB2, 0xA2, 0xEB, 0xAA, 0x89, 0xC4, 0x09, 0x20}};
  gHiiDatabase = LocateOrNull(kDatabase);
  gHiiString = LocateOrNull(kString);
  gHiiConfigRouting = LocateOrNull(kConfigRouting);
  gHiiFont = LocateOrNull(kFont);
  gHiiImage = LocateOrNull(kImage);
  return EFI_SUCCESS;
}
