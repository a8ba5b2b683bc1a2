// Writing a built record into a controller's VPD area, having it committed
// by the checksum update, and saying how far it got. The first and the
// second controller of a card share it; what they print differently is in
// the RecordWrite they pass.
#include "nic/worker_state.h"
#include "platform/libc.h"

namespace {

// Whether a failed run write may have stored words: every status but those
// with which the SDK refuses the run before the controller family sees it.
bool RunWriteMayHaveStored(NAL_STATUS runStatus) {
  return runStatus != NAL_SUCCESS && runStatus != NAL_NOT_IMPLEMENTED &&
         runStatus != NAL_INVALID_ADAPTER_HANDLE && runStatus != NAL_INVALID_PARAMETER;
}

}  // namespace

bool WriteAndCommitRecord(WorkerState *state, const RecordWrite &write) {
  NAL_STATUS runStatus = NAL_SUCCESS;
  uint32_t written = 0;
  const NAL_STATUS status =
      WriteVpdWords(write.Handle, state->VpdArea, write.Record, &runStatus, &written);
  if (write.ShowsSteps && runStatus != NAL_SUCCESS) {
    printf("WriteBuffer : %s\n", NalGetStatusCodeDescription(status));
  }
  if (status != NAL_SUCCESS) {
    printf("Write VPD structure Failed. Error : %s\n", NalGetStatusCodeDescription(status));
    // A write-through NVM keeps the words written before the one that
    // failed, under a checksum that no longer agrees with them. The word-by-
    // word write counts them; a run write that the family refused part way
    // does not tell how many it stored.
    if (state->Family->Writes == NVM_WRITES_THROUGH) {
      if (written > 0) {
        ReportPartlyWritten(write.Nic, true);
      } else if (RunWriteMayHaveStored(runStatus)) {
        ReportPartlyWritten(write.Nic, false);
      }
    }
    return false;
  }
  // Without a checksum update the written words are not a consistent,
  // committed record, so the update is not reported as done.
  const NAL_STATUS checksum = NalUpdateEepromChecksum(write.Handle);
  if (write.ShowsSteps || checksum != NAL_SUCCESS) {
    printf("UpdateEEPROMChecksum : %s\n", NalGetStatusCodeDescription(checksum));
  }
  if (checksum != NAL_SUCCESS) {
    ReportChecksumNotUpdated(state->Family, write.Nic);
    return false;
  }
  if (state->LanCount == 1) {
    printf("Updated new VPD structure updated for NIC%d.\n", static_cast<int>(write.SingleNic));
  } else {
    state->Texts.PartNumber[VPD_PART_NUMBER_SIZE - 1] = '\0';
    printf("Updated new VPD structure for %s of %s\n", write.Ports, state->Texts.PartNumber);
  }
  return true;
}
