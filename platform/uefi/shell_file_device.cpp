// The shell file device over the shell protocol that the shell library found.
#include "platform/uefi/shell_file_device.h"

#include "platform/firmware/startup.h"
#include "platform/uefi/firmware_tables.h"

namespace quillar_rt {
namespace {

EFI_SHELL_PROTOCOL *gFileShell = nullptr;

// Longest file name, in characters, that the device accepts.
const size_t kMaxNameLength = 260;

bool WidenName(const char *name, CHAR16 *wide, size_t capacity) {
  size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (i + 1 >= capacity) {
      return false;
    }
    wide[i] = static_cast<CHAR16>(static_cast<unsigned char>(name[i]));
  }
  wide[i] = 0;
  return i > 0;
}

bool IsDirectory(SHELL_FILE_HANDLE handle) {
  EFI_FILE_INFO *info = gFileShell->GetFileInfo(handle);
  if (info == nullptr) {
    return false;
  }
  bool directory = (info->Attribute & EFI_FILE_DIRECTORY) != 0;
  if (gBootServices != nullptr) {
    gBootServices->FreePool(info);
  }
  return directory;
}

}  // namespace

bool ShellFilesReady() { return gFileShell != nullptr; }

EFI_STATUS ShellFileOpen(const char *name, bool forWriting, bool truncate,
                         SHELL_FILE_HANDLE *handle) {
  *handle = nullptr;
  if (gFileShell == nullptr) {
    return EFI_NOT_FOUND;
  }
  CHAR16 wide[kMaxNameLength + 1];
  if (!WidenName(name, wide, sizeof(wide) / sizeof(wide[0]))) {
    return EFI_INVALID_PARAMETER;
  }
  const uint64_t readWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  SHELL_FILE_HANDLE file = nullptr;
  if (truncate) {
    // Emptying an existing file: delete it and create it anew.
    if (!EFI_ERROR(gFileShell->OpenFileByName(wide, &file, readWrite))) {
      if (IsDirectory(file)) {
        gFileShell->CloseFile(file);
        return EFI_ACCESS_DENIED;
      }
      EFI_STATUS status = gFileShell->DeleteFile(file);  // also closes it
      if (EFI_ERROR(status)) {
        return status;
      }
    }
    file = nullptr;
    EFI_STATUS status =
        gFileShell->OpenFileByName(wide, &file, readWrite | EFI_FILE_MODE_CREATE);
    if (EFI_ERROR(status)) {
      return status;
    }
  } else {
    EFI_STATUS status = gFileShell->OpenFileByName(
        wide, &file, forWriting ? readWrite : EFI_FILE_MODE_READ);
    if (EFI_ERROR(status)) {
      return status;
    }
    if (IsDirectory(file)) {
      gFileShell->CloseFile(file);
      return EFI_ACCESS_DENIED;
    }
  }
  *handle = file;
  return EFI_SUCCESS;
}

EFI_STATUS ShellFileRead(SHELL_FILE_HANDLE handle, uint64_t position, void *buffer,
                         size_t *count) {
  EFI_STATUS status = gFileShell->SetFilePosition(handle, position);
  if (EFI_ERROR(status)) {
    *count = 0;
    return status;
  }
  UINTN size = *count;
  status = gFileShell->ReadFile(handle, &size, buffer);
  *count = EFI_ERROR(status) ? 0 : size;
  return status;
}

EFI_STATUS ShellFileWrite(SHELL_FILE_HANDLE handle, uint64_t position, const void *buffer,
                          size_t *count) {
  EFI_STATUS status = gFileShell->SetFilePosition(handle, position);
  if (EFI_ERROR(status)) {
    *count = 0;
    return status;
  }
  UINTN size = *count;
  status = gFileShell->WriteFile(handle, &size, const_cast<void *>(buffer));
  *count = EFI_ERROR(status) ? 0 : size;
  return status;
}

EFI_STATUS ShellFileSize(SHELL_FILE_HANDLE handle, uint64_t *size) {
  return gFileShell->GetFileSize(handle, size);
}

EFI_STATUS ShellFileClose(SHELL_FILE_HANDLE handle) { return gFileShell->CloseFile(handle); }

}  // namespace quillar_rt

extern "C" EFI_STATUS EFIAPI __ctor_DevShell(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  if (quillar_rt::gShell == nullptr) {
    return EFI_NOT_FOUND;
  }
  quillar_rt::gFileShell = quillar_rt::gShell;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI __dtor_DevShell(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  quillar_rt::gFileShell = nullptr;
  return EFI_SUCCESS;
}
