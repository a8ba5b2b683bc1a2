// The word-by-word loops behind a failed run read or run write.
#include "nic/nvm_access.h"

#include "platform/libc.h"

NAL_STATUS ReadEEpromBuffer(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                            uint16_t *buffer) {
  for (uint32_t i = 0; i < count; i++) {
    NAL_STATUS status = NalReadEeprom16(handle, offset + i, &buffer[i]);
    if (status != NAL_SUCCESS) {
      printf("**** Error reading buffer in ReadEEpromBuffer(). \n");
      return status;
    }
  }
  return NAL_SUCCESS;
}

NAL_STATUS WriteEEpromBuffer(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                             const uint16_t *buffer) {
  uint32_t written = 0;
  // The word count is dropped here, so a caller that must know how far a failed write got calls
  // WriteEEpromWords instead.
  return WriteEEpromWords(handle, offset, count, buffer, &written);
}

NAL_STATUS WriteEEpromWords(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                            const uint16_t *buffer, uint32_t *written) {
  *written = 0;
  // *written was zeroed first, so a count of 0 or a failure at the first word reports 0 words
  // written.
  for (uint32_t i = 0; i < count; i++) {
    // *written rises only after this write succeeds, so a failure at i = 2 leaves it at 2, which
    // is also the index of the failing word.
    NAL_STATUS status = NalWriteEeprom16(handle, offset + i, buffer[i]);
    if (status != NAL_SUCCESS) {
      printf("**** Error writing buffer. \n");
      return status;
    }
    *written = i + 1;
  }
  return NAL_SUCCESS;
}
