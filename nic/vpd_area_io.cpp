// Moving a VPD record between the worker's record buffer and the VPD area:
// the SDK's run operation first, word by word when that fails.
#include "nic/nvm_access.h"
#include "nic/worker_state.h"

NAL_STATUS WriteVpdWords(NAL_ADAPTER_HANDLE handle, uint32_t vpdArea, const VpdRecordBuffer *record,
                         NAL_STATUS *runStatus, uint32_t *written) {
  NAL_STATUS status = NalWriteEepromBuffer(handle, vpdArea, VPD_NVM_WORDS, record->Words);
  *runStatus = status;
  *written = status == NAL_SUCCESS ? VPD_NVM_WORDS : 0;
  if (status != NAL_SUCCESS) {
    status = WriteEEpromWords(handle, vpdArea, VPD_NVM_WORDS, record->Words, written);
  }
  return status;
}

NAL_STATUS ReadVpdWords(NAL_ADAPTER_HANDLE handle, uint32_t vpdArea, VpdRecordBuffer *record) {
  const NAL_STATUS status = NalReadEepromBuffer(handle, vpdArea, VPD_NVM_WORDS, record->Words);
  if (status != NAL_SUCCESS) {
    ReadEEpromBuffer(handle, vpdArea, VPD_NVM_WORDS, record->Words);
  }
  return status;
}
