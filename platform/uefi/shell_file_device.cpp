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

// The shell reports some failures only with a warning, which EFI_ERROR does
// not count: a delete that was not done, data that was not written out, a
// buffer too small for what was to be read. The device hands its callers
// EFI_SUCCESS or an error, never a warning, so that every failure shows.
EFI_STATUS Checked(EFI_STATUS status) {
  return (status == EFI_SUCCESS || EFI_ERROR(status)) ? status : EFI_DEVICE_ERROR;
}

void FreeInfo(EFI_FILE_INFO *info) {
  if (gBootServices != nullptr) {
    gBootServices->FreePool(info);
  }
}

bool IsDirectory(SHELL_FILE_HANDLE handle) {
  EFI_FILE_INFO *info = gFileShell->GetFileInfo(handle);
  if (info == nullptr) {
    return false;
  }
  bool directory = (info->Attribute & EFI_FILE_DIRECTORY) != 0;
  FreeInfo(info);
  return directory;
}

// Opens `wide`; only EFI_SUCCESS with a handle gives one. A handle that comes
// with a warning is closed, as what stands behind it is not known. With an
// error the shell gives no handle, and whatever `file` holds is not one.
EFI_STATUS OpenHandle(const CHAR16 *wide, uint64_t mode, SHELL_FILE_HANDLE *handle) {
  SHELL_FILE_HANDLE file = nullptr;
  EFI_STATUS status = gFileShell->OpenFileByName(wide, &file, mode);
  if (status != EFI_SUCCESS) {
    if (!EFI_ERROR(status) && file != nullptr) {
      gFileShell->CloseFile(file);
    }
    return Checked(status);
  }
  if (file == nullptr) {
    return EFI_NOT_FOUND;
  }
  *handle = file;
  return EFI_SUCCESS;
}

// Empties the open file in place by setting its size to 0. Only EFI_SUCCESS
// counts: on any other status the file is taken to be as it was. Emptying in
// place, rather than deleting and creating the file anew, leaves the file
// untouched when it fails.
//
// The info handed back asks for the size change alone. Its three times are
// zeroed, which tells the file system to keep the file's own: a time handed
// back as it came would be checked as a new one, and a directory entry's zero
// or out-of-range date (as DOS-era writers and other systems leave them)
// comes back as a time that a FAT driver refuses to set. The name and
// attributes go back as they came, which changes neither. The file system
// still stamps the modification time when the file is written.
EFI_STATUS EmptyFile(SHELL_FILE_HANDLE file) {
  EFI_FILE_INFO *info = gFileShell->GetFileInfo(file);
  if (info == nullptr) {
    return EFI_DEVICE_ERROR;
  }
  EFI_STATUS status = EFI_SUCCESS;
  if ((info->Attribute & EFI_FILE_DIRECTORY) != 0) {
    status = EFI_ACCESS_DENIED;
  } else if (info->FileSize != 0) {
    info->FileSize = 0;
    info->CreateTime = EFI_TIME{};
    info->LastAccessTime = EFI_TIME{};
    info->ModificationTime = EFI_TIME{};
    status = Checked(gFileShell->SetFileInfo(file, info));
  }
  FreeInfo(info);
  return status;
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
    // Opening with create keeps an existing file's bytes; it is emptied next.
    EFI_STATUS status = OpenHandle(wide, readWrite | EFI_FILE_MODE_CREATE, &file);
    if (status != EFI_SUCCESS) {
      return status;
    }
    status = EmptyFile(file);
    if (status != EFI_SUCCESS) {
      gFileShell->CloseFile(file);
      return status;
    }
  } else {
    EFI_STATUS status = OpenHandle(wide, forWriting ? readWrite : EFI_FILE_MODE_READ, &file);
    if (status != EFI_SUCCESS) {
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
  EFI_STATUS status = Checked(gFileShell->SetFilePosition(handle, position));
  if (status != EFI_SUCCESS) {
    *count = 0;
    return status;
  }
  UINTN size = *count;
  status = Checked(gFileShell->ReadFile(handle, &size, buffer));
  *count = status == EFI_SUCCESS ? size : 0;
  return status;
}

EFI_STATUS ShellFileWrite(SHELL_FILE_HANDLE handle, uint64_t position, const void *buffer,
                          size_t *count) {
  EFI_STATUS status = Checked(gFileShell->SetFilePosition(handle, position));
  if (status != EFI_SUCCESS) {
    *count = 0;
    return status;
  }
  UINTN size = *count;
  status = Checked(gFileShell->WriteFile(handle, &size, const_cast<void *>(buffer)));
  *count = status == EFI_SUCCESS ? size : 0;
  return status;
}

EFI_STATUS ShellFileSize(SHELL_FILE_HANDLE handle, uint64_t *size) {
  return Checked(gFileShell->GetFileSize(handle, size));
}

EFI_STATUS ShellFileFlush(SHELL_FILE_HANDLE handle) {
  return Checked(gFileShell->FlushFile(handle));
}

EFI_STATUS ShellFileClose(SHELL_FILE_HANDLE handle) {
  return Checked(gFileShell->CloseFile(handle));
}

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
