// Wide-character support: the character-class table of the Latin-1 range,
// allocated from pool when the library comes up and freed when it goes down.
// It is the first library constructed, before the boot-services table is
// stored, so it reaches the pool through the system table it is handed.
#include "platform/firmware/startup.h"

namespace {

// Class bits of one character.
enum : uint8_t {
  kClassSpace = 0x01,
  kClassDigit = 0x02,
  kClassUpper = 0x04,
  kClassLower = 0x08,
  kClassHexDigit = 0x10,
  kClassPunct = 0x20,
  kClassControl = 0x40,
};

const unsigned kClassTableSize = 256;

uint8_t *gClassTable = nullptr;
EFI_BOOT_SERVICES *gWcharBootServices = nullptr;

uint8_t ClassOf(unsigned c) {
  uint8_t bits = 0;
  if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= kClassSpace;
  if (c >= '0' && c <= '9') bits |= kClassDigit | kClassHexDigit;
  if (c >= 'A' && c <= 'Z') bits |= kClassUpper;
  if (c >= 'a' && c <= 'z') bits |= kClassLower;
  if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits |= kClassHexDigit;
  if (c < 0x20 || c == 0x7F) bits |= kClassControl;
  if (c > 0x20 && c < 0x7F && !(bits & (kClassDigit | kClassUpper | kClassLower))) {
    bits |= kClassPunct;
  }
  return bits;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI __wchar_construct(EFI_HANDLE, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr || SystemTable->BootServices == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  gWcharBootServices = SystemTable->BootServices;
  void *table = nullptr;
  EFI_STATUS status = gWcharBootServices->AllocatePool(EFI_LOADER_DATA, kClassTableSize, &table);
  if (EFI_ERROR(status)) {
    return status;
  }
  gClassTable = static_cast<uint8_t *>(table);
  for (unsigned c = 0; c < kClassTableSize; ++c) {
    gClassTable[c] = ClassOf(c);
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI __wchar_deconstruct(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  if (gClassTable != nullptr) {
    gWcharBootServices->FreePool(gClassTable);
    gClassTable = nullptr;
  }
  return EFI_SUCCESS;
}
