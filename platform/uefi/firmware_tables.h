// The firmware tables and protocols that the runtime's libraries store when
// they are constructed, for the other parts of the runtime to use.
#ifndef QUILLAR_PLATFORM_UEFI_FIRMWARE_TABLES_H
#define QUILLAR_PLATFORM_UEFI_FIRMWARE_TABLES_H

#include "platform/firmware/efi.h"
#include "platform/uefi/shell_protocol.h"

namespace quillar_rt {

// Set by the boot-services table library.
extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE *gSystemTable;
extern EFI_BOOT_SERVICES *gBootServices;
// Set by the runtime-services table library.
extern EFI_RUNTIME_SERVICES *gRuntimeServices;
// Set by the shell library; null when no shell is present.
extern EFI_SHELL_PROTOCOL *gShell;
// Set by the HII services library; each null when the firmware lacks it.
extern void *gHiiDatabase;
extern void *gHiiString;
extern void *gHiiConfigRouting;
extern void *gHiiFont;
extern void *gHiiImage;

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_FIRMWARE_TABLES_H
