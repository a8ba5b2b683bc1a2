// The "/I" step: the only path of the tool that writes the NVM.
#include "nic/eeprom_version.h"
#include "nic/mac_readers.h"
#include "nic/worker_state.h"
#include "platform/libc.h"
#include "vpd/vpd_dump.h"
#include "vpd/vpd_import.h"
#include "vpd/vpd_record.h"

namespace {

// The version text and one MAC address per port, by the family's NVM layout
// or the card's own reader; what they could not read goes into the state.
void ReadVersionAndMacs(WorkerState *state) {
  const CardRow *card = state->Card;
  if (card->LanCount != 0) {
    state->LanCount = card->LanCount;
  }
  const MacReader readMacs = card->ReadMacs != nullptr ? card->ReadMacs : state->Family->ReadMacs;
  state->Reads.VersionMade = true;
  if (!MakeEepromVersionText(state->Handle, *state->Family->Version, &state->Version)) {
    state->Reads.VersionMissing = true;
  }
  const MacReadResult own = readMacs(state->Handle, state->MacArea, state->LanCount, &state->Macs);
  state->OwnPorts = SlotCount(own.SlotsAsked);
  AddMacReads(&state->Reads, own);
}

// Whether the record may be written as far as its fields go: every field
// was read. Without a handle nothing was read and nothing can be written;
// the write itself then reports why.
bool FieldsComplete(const WorkerState *state) {
  return state->Handle == nullptr || MacReadComplete(state->Reads);
}

// Whether the information file gives the card's port addresses.
bool FileGivesAddresses(const WorkerState *state) {
  return state->MultiController && state->Family->ReadFurtherPorts != nullptr &&
         state->Card->Ports == PORTS_FROM_FILE;
}

// The list entry through which a multi-controller card's further controller
// is read: the first entry after the chosen NIC's own ports, or, when the
// further controller comes first (countBack), the last entry before them.
// Never one of the chosen NIC's own ports: re-opening those would take the
// handle that the write needs. False when the list has no such entry.
bool FurtherControllerIndex(const WorkerState *state, bool countBack, uint32_t *index) {
  if (countBack) {
    const uint32_t ownFirst = ControllerFirstIndex(state->Nic - 1u, state->ListHead);
    *index = ownFirst - 1;
    return ownFirst > 0;
  }
  *index = NextControllerIndex(state->Nic, state->ListHead);
  return *index < CudlCountAdapters(*state->ListHead);
}

// Whether a slot of the record is left for a further controller's ports,
// which follow the chosen controller's own.
bool FurtherSlotsLeft(const WorkerState *state) { return state->OwnPorts < MAC_SLOTS; }

// Whether the further-ports step is due to make the record's version text
// anew (the X550's further controller gives its own), so that the text read
// so far is not the one the record carries.
bool FurtherStepMakesVersion(const WorkerState *state) {
  if (!state->MultiController || state->Family->ReadFurtherPorts == nullptr ||
      !state->Family->FurtherPortsMakeVersion || state->Card->ReadFurtherPorts != nullptr ||
      FileGivesAddresses(state) || !FurtherSlotsLeft(state)) {
    return false;
  }
  uint32_t index = 0;
  return FurtherControllerIndex(state, state->Card->Ports == PORTS_PREVIOUS_CONTROLLER, &index);
}

// Before the further ports are gathered: whether the record can still be
// complete. Addresses that the file is still to give, and a version text
// that the further step is to make anew, do not count yet.
bool FieldsMayComplete(const WorkerState *state) {
  if (state->Handle == nullptr) {
    return true;
  }
  if (FileGivesAddresses(state)) {
    return !state->Reads.VersionMissing;
  }
  if (FurtherStepMakesVersion(state)) {
    return state->Reads.SlotsMissing == 0;
  }
  return FieldsComplete(state);
}

// On the cards whose four MAC addresses the information file gives, the
// record describes the first four NICs of the list. Each of its four ports
// needs an address: read from the NVM, or given whole by the file.
void TakeMacsFromFile(WorkerState *state) {
  uint8_t given = 0;
  if (!ImportVpdMacs(state->FileName, &state->Macs, &given)) {
    printf("Error importing VPD information.\n");
  }
  ListFirstNics(&state->LanCount, state->NicList, state->ListHead);
  state->LanCount = MAC_SLOTS;
  state->NicList[MAC_SLOTS - 1] = MAC_SLOTS;

  const uint8_t allSlots = static_cast<uint8_t>((1u << MAC_SLOTS) - 1);
  MacReadResult &reads = state->Reads;
  const uint8_t readFromNvm = static_cast<uint8_t>(reads.SlotsAsked & ~reads.SlotsMissing);
  reads.SlotsAsked = allSlots;
  reads.SlotsMissing = static_cast<uint8_t>(allSlots & ~(readFromNvm | given));
}

// The record then describes the card's ports whose addresses it carries
// (`recordPorts`: the chosen controller's own, then the further
// controller's), as list entries from the first port of whichever controller
// comes first; never more than the list holds from there.
void ListCardPorts(WorkerState *state, uint32_t furtherIndex, uint32_t recordPorts) {
  const uint32_t own = ControllerFirstIndex(state->Nic - 1u, state->ListHead);
  const uint32_t further = ControllerFirstIndex(furtherIndex, state->ListHead);
  ListNicsFrom(own < further ? own : further, &state->LanCount, state->NicList,
               state->ListHead);
  if (state->LanCount > recordPorts) {
    state->LanCount = static_cast<uint16_t>(recordPorts);
  }
}

// Whether the further controller at `index` is taken as one of the chosen
// card's. A controller of another card (on another PCI segment, whatever it
// reports) is not: the line says so, and the record keeps the chosen NIC's
// own ports. One whose identity cannot be read where it may be the card's is
// not either: the record would describe ports it could not vouch for, so
// their slots count as unread.
bool TakeFurtherController(WorkerState *state, NAL_ADAPTER_HANDLE further, uint32_t index,
                           bool countBack) {
  NAL_VENDOR_INFO identity;
  NAL_STATUS identityStatus = NAL_SUCCESS;
  const CardMembership membership =
      FurtherControllerMembership(state, further, index, countBack, &identity, &identityStatus);
  if (membership != CARD_MEMBER) {
    ReportControllerNotTaken(index + 1, FURTHER_CONTROLLER, identity, identityStatus);
  }
  if (membership == CARD_MEMBERSHIP_UNKNOWN) {
    // The slot its first port would have taken counts as unread.
    MacReadResult unread = {};
    unread.SlotsAsked = unread.SlotsMissing = MacSlotBit(state->OwnPorts);
    AddMacReads(&state->Reads, unread);
  }
  return membership == CARD_MEMBER;
}

// The further ports of a multi-controller card, on the families that have
// such a step: from the information file, or from the controller before or
// after the chosen NIC's ports. A further controller that is another card
// is not taken: the record keeps the chosen NIC's own ports. Where the
// addresses come from the chosen NIC's own NVM, the entry next to its ports
// decides nothing. The further ports go into the slots after the chosen
// controller's own, as many as the further controller has (through the
// chosen NIC's own NVM: as many as the chosen controller has) and the slots
// left hold; the record counts exactly the ports read for it.
void GatherFurtherPorts(WorkerState *state) {
  const ControllerFamily *family = state->Family;
  const CardRow *card = state->Card;
  if (family->ReadFurtherPorts == nullptr) {
    return;
  }
  if (FileGivesAddresses(state)) {
    TakeMacsFromFile(state);
    return;
  }
  // Four own ports fill the record: no further port has a slot.
  if (!FurtherSlotsLeft(state)) {
    return;
  }
  const bool countBack = card->Ports == PORTS_PREVIOUS_CONTROLLER;
  uint32_t index = 0;
  if (!FurtherControllerIndex(state, countBack, &index)) {
    return;
  }
  NAL_ADAPTER_HANDLE further = OpenListAdapterHandle(state, index);
  // A card whose further ports only its further controller's NVM names keeps
  // to that controller when it cannot be opened: the chosen NIC's own NVM
  // names its own ports there, never the further ones. The controller is
  // then judged as any other, and its slots stay unread where it may be the
  // card's.
  const bool cardReader = card->ReadFurtherPorts != nullptr;
  const FurtherPortsReader reader = cardReader ? card->ReadFurtherPorts : family->ReadFurtherPorts;
  const bool readsFurtherNvm = cardReader || !family->FurtherPortsFromOwnNvm;
  // An entry on another PCI segment is judged (and not taken) even when it
  // could not be opened: it is no controller of this card, so its missing
  // handle must not leave the record's slots unread.
  const bool judged =
      further != nullptr || !OnOneSegment(state->Nic - 1u, index, state->ListHead);
  if (readsFurtherNvm && judged && !TakeFurtherController(state, further, index, countBack)) {
    return;
  }
  const uint32_t ports =
      readsFurtherNvm ? ControllerPortCount(index, state->ListHead) : state->LanCount;
  const MacReadResult read = reader(state->Handle, further, static_cast<uint16_t>(ports),
                                    MacSlotStart{state->OwnPorts}, &state->Version, &state->Macs);
  AddMacReads(&state->Reads, read);
  ListCardPorts(state, index, state->OwnPorts + SlotCount(read.SlotsAsked));
  if (family->ShowsPortTotal) {
    printf("Total nLAN = %d \n", static_cast<int>(state->LanCount));
  }
}

// The last port of the record's range: the NIC-list entry at position LAN
// count. The list holds at most eight entries, and a count that a card's
// subsystem ID sets can exceed the ports found; the last entry filled stands
// for them.
uint16_t LastListedNic(const WorkerState *state) {
  uint16_t position = state->LanCount;
  if (position > NIC_LIST_MAX) position = NIC_LIST_MAX;
  while (position > 1 && state->NicList[position - 1] == 0) --position;
  if (position == 0) position = 1;
  return state->NicList[position - 1];
}

// Room for "NIC65535 to NIC65535" and its terminating zero.
const size_t kPortRangeTextSize = 24;

// Writes the built record at the VPD area and has the checksum updated,
// reporting each step; the several-port line names the record's port range.
// True when it is committed.
bool WriteBuiltRecord(WorkerState *state) {
  char ports[kPortRangeTextSize];
  snprintf(ports, sizeof(ports), "NIC%d to NIC%d", static_cast<int>(state->NicList[0]),
          static_cast<int>(LastListedNic(state)));
  const RecordWrite write = {state->Handle, &state->Record, true, state->Nic, state->Nic, ports};
  return WriteAndCommitRecord(state, write);
}

}  // namespace

void ImportAndWriteVpd(WorkerState *state) {
  UseFileName(state, VpdInfoFileName());
  if (!ImportVpdInfo(state->FileName, &state->Texts)) {
    printf("Not able to import VPD information.\n");
    return;
  }
  state->Built = true;

  ReadVersionAndMacs(state);
  // The record must not lie over the words just read for other data.
  KeepVpdAreaClear(state);
  // Without a VPD area, or with a field of the record unread, nothing is
  // written: not the record, and not the VPD-enable word either, which no
  // checksum update would then commit.
  bool enableStaged = false;
  if (!NoVpdArea(state) && FieldsMayComplete(state)) {
    const bool enableWritten = EnableVpdForController(state->Handle, state->Type, state->VpdArea);
    enableStaged = enableWritten && state->Family->Writes == NVM_WRITES_STAGED;
  }
  if (state->MultiController) {
    GatherFurtherPorts(state);
    // The further step may have read words of the chosen NIC's own NVM.
    KeepVpdAreaClear(state);
  }

  VpdTextFields texts = state->Texts;
  BuildVpdStructure(&state->Record.Image, &state->Version, state->LanCount, &texts, &state->Macs);
  SaveRecordBinary(&state->Record.Image);

  bool committed = false;
  if (NoVpdArea(state)) {
    // Said already when the VPD area was given up.
  } else if (!FieldsComplete(state)) {
    ReportFieldsNotRead(state->Reads, state->Nic);
  } else {
    committed = WriteBuiltRecord(state);
  }
  // A staged enable word goes with the record: uncommitted, it is lost with
  // the shadow RAM, and a power cycle would change nothing.
  if (enableStaged && !committed) {
    ReportEnableNotCommitted();
  }

  if (HasSecondController(state)) {
    WriteSecondControllerVpd(state);
  }
}
