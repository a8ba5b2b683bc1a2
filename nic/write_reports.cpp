// The console lines that tell the operator where a new VPD structure did not
// get to: a field that could not be read, a write that stopped, a checksum
// that was not updated, a file that could not be saved.
#include "nic/family_table.h"
#include "nic/worker_state.h"
#include "platform/libc.h"
#include "vpd/vpd_record.h"

void ReportDumpNotSaved(const char *fileName) {
  printf("Error: could not create file %s; the VPD structure is not saved.\n", fileName);
}

void ReportFieldsNotRead(const MacReadResult &reads, uint16_t nic) {
  if (reads.VersionMissing) {
    printf("Error: the EEPROM version could not be read from the NVM.\n");
  }
  if (reads.SlotsMissing != 0) {
    printf("Error: not every port's MAC address could be read from the NVM.\n");
  }
  printf("The VPD structure is not written: the NVM of NIC%d keeps its stored VPD structure.\n",
         static_cast<int>(nic));
}

void ReportEnableNotCommitted() {
  // The staged word stays in the controller's shadow RAM until a reset: it
  // is not committed, but a later run in this boot may still find it set.
  printf("The VPD-enable bit is not committed either.\n");
}

void ReportPartlyWritten(uint16_t nic, bool certain) {
  printf("Error: the NVM of NIC%d %s a partly written VPD structure, and its checksum is not "
         "updated.\n",
         static_cast<int>(nic), certain ? "now holds" : "may hold");
}

void ReportChecksumNotUpdated(const ControllerFamily *family, uint16_t nic) {
  // A write-through family has the 97 words in its NVM already; only the
  // checksum word is stale. A staging family has committed nothing.
  if (family->Writes == NVM_WRITES_THROUGH) {
    printf("Error: the new VPD structure of NIC%d is written to the NVM, but its checksum is "
           "not updated.\n",
           static_cast<int>(nic));
  } else {
    printf("Error: the new VPD structure of NIC%d is not committed to the NVM.\n",
           static_cast<int>(nic));
  }
}

void SaveRecordBinary(const VpdImage *record) {
  if (!SaveVpdBinary(record, "VPD.bin")) {
    printf("Error: could not save the VPD structure in file VPD.bin.\n");
  }
}
