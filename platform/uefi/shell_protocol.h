// The UEFI shell protocol as the shell publishes it (shell specification 2.0
// and later), member for member. The runtime calls only the file members and
// GetCurDir; the others are kept as untyped slots so that the ones it calls
// sit at the right place.
#ifndef QUILLAR_PLATFORM_UEFI_SHELL_PROTOCOL_H
#define QUILLAR_PLATFORM_UEFI_SHELL_PROTOCOL_H

#include "platform/firmware/efi.h"

typedef void *SHELL_FILE_HANDLE;

#ifndef EFI_ACCESS_DENIED
#define EFI_ACCESS_DENIED (EFI_ERROR_BIT | 15)
#endif

// Open modes of files.
#define EFI_FILE_MODE_READ 0x0000000000000001ULL
#define EFI_FILE_MODE_WRITE 0x0000000000000002ULL
#define EFI_FILE_MODE_CREATE 0x8000000000000000ULL

// File attribute bits.
#define EFI_FILE_DIRECTORY 0x0000000000000010ULL

typedef struct {
  uint16_t Year;
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  uint8_t Pad1;
  uint32_t Nanosecond;
  int16_t TimeZone;
  uint8_t Daylight;
  uint8_t Pad2;
} EFI_TIME;

// What GetFileInfo returns (allocated from pool by the shell; the caller
// frees it).
typedef struct {
  uint64_t Size;
  uint64_t FileSize;
  uint64_t PhysicalSize;
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  uint64_t Attribute;
  CHAR16 FileName[1];
} EFI_FILE_INFO;

typedef struct {
  void *Execute;
  void *GetEnv;
  void *SetEnv;
  void *GetAlias;
  void *SetAlias;
  void *GetHelpText;
  void *GetDevicePathFromMap;
  void *GetMapFromDevicePath;
  void *GetDevicePathFromFilePath;
  void *GetFilePathFromDevicePath;
  void *SetMap;
  const CHAR16 *(EFIAPI *GetCurDir)(const CHAR16 *FileSystemMapping);
  void *SetCurDir;
  void *OpenFileList;
  void *FreeFileList;
  void *RemoveDupInFileList;
  void *BatchIsActive;
  void *IsRootShell;
  void *EnablePageBreak;
  void *DisablePageBreak;
  void *GetPageBreak;
  void *GetDeviceName;
  EFI_FILE_INFO *(EFIAPI *GetFileInfo)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI *SetFileInfo)(SHELL_FILE_HANDLE FileHandle, const EFI_FILE_INFO *FileInfo);
  EFI_STATUS(EFIAPI *OpenFileByName)(const CHAR16 *FileName, SHELL_FILE_HANDLE *FileHandle,
                                     uint64_t OpenMode);
  EFI_STATUS(EFIAPI *CloseFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI *CreateFile)(const CHAR16 *FileName, uint64_t FileAttribs,
                                 SHELL_FILE_HANDLE *FileHandle);
  EFI_STATUS(EFIAPI *ReadFile)(SHELL_FILE_HANDLE FileHandle, UINTN *ReadSize, void *Buffer);
  EFI_STATUS(EFIAPI *WriteFile)(SHELL_FILE_HANDLE FileHandle, UINTN *BufferSize, void *Buffer);
  EFI_STATUS(EFIAPI *DeleteFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI *DeleteFileByName)(const CHAR16 *FileName);
  EFI_STATUS(EFIAPI *GetFilePosition)(SHELL_FILE_HANDLE FileHandle, uint64_t *Position);
  EFI_STATUS(EFIAPI *SetFilePosition)(SHELL_FILE_HANDLE FileHandle, uint64_t Position);
  EFI_STATUS(EFIAPI *FlushFile)(SHELL_FILE_HANDLE FileHandle);
  void *FindFiles;
  void *FindFilesInDir;
  EFI_STATUS(EFIAPI *GetFileSize)(SHELL_FILE_HANDLE FileHandle, uint64_t *Size);
  void *OpenRoot;
  void *OpenRootByHandle;
  EFI_EVENT ExecutionBreak;
  uint32_t MajorVersion;
  uint32_t MinorVersion;
} EFI_SHELL_PROTOCOL;

#endif  // QUILLAR_PLATFORM_UEFI_SHELL_PROTOCOL_H
