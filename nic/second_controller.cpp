// The second controller's record on the cards that carry two controllers,
// each with its own NVM, VPD area and information file "VPDInfo2.txt". The
// second controller is reached through the list entry that follows the
// first controller's ports.
#include "nic/mac_readers.h"
#include "nic/module_walk.h"
#include "nic/nvm_access.h"
#include "nic/worker_state.h"
#include "platform/libc.h"
#include "vpd/vpd_dump.h"
#include "vpd/vpd_import.h"
#include "vpd/vpd_record.h"

namespace {

// The 0-based list index of the second controller's adapter.
uint16_t SecondIndex(const WorkerState *state) {
  return static_cast<uint16_t>(state->Nic + state->LanCount);
}

// Opens the second controller's adapter and makes sure that it belongs to
// the same card: a port of the controller right after the chosen NIC's own
// ports, on the chosen NIC's PCI segment and bus or, elsewhere on its segment
// (the next bus among them), with the chosen NIC's subsystem vendor ID and
// subsystem ID. Any other list entry is another card, whose NVM is left
// alone, and so is an entry whose identity cannot be read. The dump keeps
// what the import in the same run decided. Returns its handle, or null
// (after a message) when there is none to work on; *otherCard tells the two
// apart.
NAL_ADAPTER_HANDLE OpenSecondAdapter(WorkerState *state, bool *otherCard) {
  const uint16_t index = SecondIndex(state);
  SecondControllerVerdict &verdict = state->Second;
  *otherCard = false;
  // A controller that the import did not take is not opened again.
  NAL_ADAPTER_HANDLE handle = nullptr;
  if (!verdict.Decided || verdict.Membership == CARD_MEMBER) {
    handle = OpenListAdapterHandle(state, index);
    if (handle == nullptr) {
      printf("Error getting the second LAN nNIC = %d.\n", static_cast<int>(index));
      return nullptr;
    }
    if (!verdict.Decided) {
      verdict.Membership = SecondControllerMembership(state, handle, index, &verdict.Identity,
                                                      &verdict.IdentityStatus);
      verdict.Decided = true;
    }
  }
  if (verdict.Membership == CARD_MEMBER) {
    return handle;
  }
  ReportControllerNotTaken(index + 1u, SECOND_CONTROLLER, verdict.Identity,
                           verdict.IdentityStatus);
  *otherCard = true;
  return nullptr;
}

// Finds the second controller's VPD and MAC areas. A chain without a MAC
// module leaves no MAC area (the first controller's is no address of this
// NVM); a chain without a VPD module, or one that places it over the NVM's
// control words or the words that located it, means the controller has no
// VPD area.
bool LocateSecondAreas(WorkerState *state, NAL_ADAPTER_HANDLE handle) {
  uint16_t vpdArea = 0;
  state->MacArea = kNoMacArea;
  getTLV_ESeries_LAN_Ptr(handle, &state->MacArea, &vpdArea);
  state->VpdArea = vpdArea;
  state->Second.VpdArea = vpdArea;
  state->Second.Area = CheckAndReportVpdArea(state->Family, handle, vpdArea,
                                             static_cast<uint16_t>(SecondIndex(state) + 1));
  return state->Second.Area == VPD_AREA_USABLE;
}

// Reads the second controller's version text and port addresses. False
// (after saying why) when its record must not be written: a field could not
// be read, or its VPD area lies over the addresses just read.
bool ReadSecondFields(WorkerState *state, NAL_ADAPTER_HANDLE handle) {
  const uint16_t nic = static_cast<uint16_t>(SecondIndex(state) + 1);
  const MacReadResult reads = ReadMacsAtOffset(handle, state->MacArea, state->LanCount,
                                               &state->Version, &state->Macs, kFromSlot1);
  state->Second.Area = CheckAndReportVpdArea(state->Family, handle, state->VpdArea, nic);
  if (state->Second.Area != VPD_AREA_USABLE) {
    return false;
  }
  if (!MacReadComplete(reads)) {
    ReportFieldsNotRead(reads, nic);
    return false;
  }
  return true;
}

}  // namespace

bool HasSecondController(const WorkerState *state) {
  return state->Card->SecondController;
}

void WriteSecondControllerVpd(WorkerState *state) {
  printf("Importing VPD information for next LAN.\n");
  const uint16_t index = SecondIndex(state);
  UseFileName(state, VpdInfo2FileName());
  if (!ImportVpdInfo(state->FileName, &state->Texts)) {
    printf("Not able to import VPD information %s \n", state->FileName);
  }

  bool otherCard = false;
  NAL_ADAPTER_HANDLE handle = OpenSecondAdapter(state, &otherCard);
  if (otherCard) {
    return;
  }
  if (handle != nullptr) {
    if (!LocateSecondAreas(state, handle) || !ReadSecondFields(state, handle)) {
      return;
    }
  }

  // The second record has a buffer of its own, so that the first record,
  // which a later dump shows, stays as it was built.
  VpdRecordBuffer second;
  memset(&second, 0xFF, sizeof(second));
  VpdTextFields texts = state->Texts;
  BuildVpdStructure(&second.Image, &state->Version, state->LanCount, &texts, &state->Macs);

  // The one-port line names the second index itself; a failed checksum
  // update names the second controller's NIC.
  const RecordWrite write = {handle, &second, false, static_cast<uint16_t>(index + 1), index,
                             "next NIC"};
  state->Second.RecordWritten = WriteAndCommitRecord(state, write);
}

void DumpSecondControllerVpd(WorkerState *state) {
  // A VPD area that the import in this run refused is not read now either:
  // the import said it is neither written nor read, and the operator's
  // VPDInfo2.txt stays as it is.
  if (state->Second.Area != VPD_AREA_USABLE) {
    ReportVpdAreaRefused(static_cast<uint16_t>(SecondIndex(state) + 1), state->Second.Area);
    return;
  }
  // After "/I" the operator's VPDInfo2.txt holds the texts meant for the
  // second record; unless the import wrote that record in this run, it is
  // kept, whatever stopped the record (its line is said by the import; a
  // controller that the import did not take is named again below).
  const SecondControllerVerdict &verdict = state->Second;
  const bool notTaken = verdict.Decided && verdict.Membership != CARD_MEMBER;
  if (state->ImportRequested && !verdict.RecordWritten && !notTaken) {
    printf("NIC%d's VPD structure was not written in this run, so %s is left as it was.\n",
           static_cast<int>(SecondIndex(state) + 1), VpdInfo2FileName());
    return;
  }
  bool otherCard = false;
  NAL_ADAPTER_HANDLE handle = OpenSecondAdapter(state, &otherCard);
  if (otherCard) {
    return;
  }
  // The record the import wrote in this run is read back where it was
  // written: walking the chain again could only lose that place to a failed
  // read.
  if (verdict.RecordWritten) {
    state->VpdArea = verdict.VpdArea;
  } else if (handle != nullptr && !LocateSecondAreas(state, handle)) {
    return;
  }
  NAL_STATUS status = NalReadEepromBuffer(handle, state->VpdArea, VPD_NVM_WORDS,
                                          state->Record.Words);
  printf("ReadEEPROMBuffer16 : %s\n", NalGetStatusCodeDescription(status));
  if (status != NAL_SUCCESS) {
    status = ReadEEpromBuffer(handle, state->VpdArea, VPD_NVM_WORDS, state->Record.Words);
  }
  UseFileName(state, VpdInfo2FileName());
  // Without a handle, or after a read that stopped, the record buffer still
  // holds the first controller's record in part or whole: dumping it would
  // put the wrong record over the operator's file.
  if (status != NAL_SUCCESS) {
    printf("Error: the VPD structure of NIC%d could not be read; %s is left untouched.\n",
           static_cast<int>(SecondIndex(state) + 1), state->FileName);
    return;
  }
  if (!DumpVpd(&state->Record.Image, state->FileName)) {
    ReportDumpNotSaved(state->FileName);
  }
}
