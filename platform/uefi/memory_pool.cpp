// malloc, calloc and free over the firmware's boot-services pool.
#include "platform/uefi/firmware_tables.h"
#include "platform/uefi/runtime_names.h"

extern "C" {

void *malloc(size_t size) {
  EFI_BOOT_SERVICES *boot = quillar_rt::gBootServices;
  void *block = nullptr;
  // A request for 0 bytes asks the pool for 1, so a success still returns a block.
  if (boot == nullptr || EFI_ERROR(boot->AllocatePool(EFI_LOADER_DATA, size == 0 ? 1 : size,
                                                       &block))) {
    return nullptr;
  }
  return block;
}

void *calloc(size_t count, size_t size) {
  // Otherwise count * size would wrap.
  if (size != 0 && count > ~static_cast<size_t>(0) / size) {
    return nullptr;
  }
  void *block = malloc(count * size);
  if (block != nullptr) {
    memset(block, 0, count * size);
  }
  return block;
}

void free(void *pointer) {
  // Null is ignored, as is any call made once the boot services are gone.
  if (pointer != nullptr && quillar_rt::gBootServices != nullptr) {
    quillar_rt::gBootServices->FreePool(pointer);
  }
}

}  // extern "C"
