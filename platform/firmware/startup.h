// What the image entry point calls of the runtime libraries: their
// constructors and destructors, the console Print, and the shell glue that
// runs the program's main. The UEFI image gets these from platform/uefi/, the
// host program from platform/host/ over its simulated firmware.
#ifndef QUILLAR_PLATFORM_FIRMWARE_STARTUP_H
#define QUILLAR_PLATFORM_FIRMWARE_STARTUP_H

#include "platform/firmware/efi.h"

extern "C" {

typedef EFI_STATUS(EFIAPI *LIBRARY_CONSTRUCTOR)(EFI_HANDLE ImageHandle,
                                                EFI_SYSTEM_TABLE *SystemTable);

// Library constructors, in the order in which they run.
EFI_STATUS EFIAPI __wchar_construct(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI UefiBootServicesTableLibConstructor(EFI_HANDLE ImageHandle,
                                                      EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI __Cons_construct(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI UefiRuntimeServicesTableLibConstructor(EFI_HANDLE ImageHandle,
                                                         EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI UefiLibraryConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI ShellLibConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI UefiHiiServicesLibConstructor(EFI_HANDLE ImageHandle,
                                                EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI __ctor_DevShell(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Library destructors, in the order in which they run.
EFI_STATUS EFIAPI __dtor_DevShell(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI ShellLibDestructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI __Cons_deconstruct(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI __wchar_deconstruct(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// The console that Print writes to: the entry point names its system table
// before any library has been set up, so that Print works from then on.
void PrintSetSystemTable(EFI_SYSTEM_TABLE *SystemTable);

// Writes UTF-16 text to the console output of that system table; a line feed
// goes out as carriage return and line feed. The text is not a format: the
// entry point's messages carry no placeholder.
UINTN Print(const CHAR16 *Text);

// The runtime's shell entry: finds the argument vector (shell parameters
// protocol, else the older shell interface protocol) and runs ShellAppMain;
// all bits set when neither protocol is on the image handle.
EFI_STATUS EFIAPI ShellCEntryLib(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// The runtime's start of the program: sets up the standard streams, turns
// the UTF-16 arguments into UTF-8, runs the program's main, closes the
// streams and returns main's result as the status.
EFI_STATUS EFIAPI ShellAppMain(UINTN Argc, CHAR16 **Argv);

// The image entry point.
EFI_STATUS EFIAPI _ModuleEntryPoint(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

}  // extern "C"

// The program's main as the shell glue runs it. In the UEFI image it is the C
// main; on the host the launcher owns the process's main, so there the tool's
// main carries another name.
#if defined(QUILLAR_UEFI)
#define QUILLAR_MAIN main
#else
#define QUILLAR_MAIN QuillarMain
#endif
int QUILLAR_MAIN(int argc, char **argv);

// Turns a UTF-16 argument into a zero-terminated UTF-8 string in the given
// buffer; returns the bytes used including the zero, or 0 when it does not
// fit. Shared by both builds' ShellAppMain.
size_t Utf16ToUtf8(const CHAR16 *text, char *buffer, size_t size);

#endif  // QUILLAR_PLATFORM_FIRMWARE_STARTUP_H
