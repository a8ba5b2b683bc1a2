// The "/D" step: the selected NIC's record into "VPDInfo.txt", onto the
// console and into "VPD.bin".
#include "nic/worker_state.h"
#include "platform/libc.h"
#include "vpd/vpd_dump.h"
#include "vpd/vpd_layout.h"
#include "vpd/vpd_record.h"

void DumpStoredVpd(WorkerState *state) {
  // A record built in this run is shown as built; otherwise the stored one
  // is read, unless the adapter has no VPD area to read it from.
  bool oldLayout = false;
  if (!state->Built) {
    if (NoVpdArea(state)) {
      if (HasSecondController(state)) {
        DumpSecondControllerVpd(state);
      }
      return;
    }
    ReadVpdWords(state->Handle, state->VpdArea, &state->Record);
    oldLayout = state->Record.Bytes[VPD_PN_LENGTH] == VPD_OLD_LAYOUT_PN_SIZE;
  }

  UseFileName(state, VpdInfoFileName());
  // A file that could not be created is reported as such, never as saved.
  const bool written = oldLayout ? DumpOldVpd(&state->Record.Image, state->FileName)
                                 : DumpVpd(&state->Record.Image, state->FileName);
  if (written) {
    printf("VPD structure is saved in file %s.\n", state->FileName);
    TypeFile(state->FileName);
  } else {
    ReportDumpNotSaved(state->FileName);
  }
  SaveRecordBinary(&state->Record.Image);

  if (HasSecondController(state)) {
    DumpSecondControllerVpd(state);
  }
}
