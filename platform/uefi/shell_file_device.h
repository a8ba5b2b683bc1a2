// The shell file device: files in the shell's current directory (or on any
// path the shell understands), reached through the shell protocol.
#ifndef QUILLAR_PLATFORM_UEFI_SHELL_FILE_DEVICE_H
#define QUILLAR_PLATFORM_UEFI_SHELL_FILE_DEVICE_H

#include <stddef.h>
#include <stdint.h>

#include "platform/uefi/shell_protocol.h"

namespace quillar_rt {

// True between the shell file device's constructor and destructor.
bool ShellFilesReady();

// Each call below gives EFI_SUCCESS or an error, never a warning: a shell
// call that comes back with a warning did not do (all of) what it was asked,
// and fails the device's call.

// Opens an existing file (for reading, and writing when asked), or, with
// `truncate`, empties it or creates it. The 8-bit name is widened byte for
// byte to UTF-16. Directories are refused.
EFI_STATUS ShellFileOpen(const char *name, bool forWriting, bool truncate,
                         SHELL_FILE_HANDLE *handle);
// Reads up to *count bytes at `position`; *count becomes the bytes read.
EFI_STATUS ShellFileRead(SHELL_FILE_HANDLE handle, uint64_t position, void *buffer,
                         size_t *count);
// Writes *count bytes at `position`; *count becomes the bytes written.
EFI_STATUS ShellFileWrite(SHELL_FILE_HANDLE handle, uint64_t position, const void *buffer,
                          size_t *count);
EFI_STATUS ShellFileSize(SHELL_FILE_HANDLE handle, uint64_t *size);
// Has the file system write out what it holds of the file; the shell refuses
// it for a file opened for reading only.
EFI_STATUS ShellFileFlush(SHELL_FILE_HANDLE handle);
EFI_STATUS ShellFileClose(SHELL_FILE_HANDLE handle);

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_SHELL_FILE_DEVICE_H
