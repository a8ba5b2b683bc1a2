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
// or the card's own reader. False when not every address was read.
bool ReadVersionAndMacs(WorkerState *state) {
  const CardRow *card = state->Card;
  if (card->LanCount != 0) {
    state->LanCount = card->LanCount;
  }
  const MacReader readMacs = card->ReadMacs != nullptr ? card->ReadMacs : state->Family->ReadMacs;
  state->Family->ReadVersion(state->Handle, &state->Version);
  return readMacs(state->Handle, state->MacArea, state->LanCount, &state->Macs);
}

// Keeps in mind that a reader could not read every address it was asked for.
void NoteMacsRead(WorkerState *state, bool read) {
  if (!read) {
    state->MacsUnread = true;
  }
}

// On the cards whose four MAC addresses the information file gives, the
// record describes the first four NICs of the list.
void TakeMacsFromFile(WorkerState *state) {
  if (!ImportVpdMacs(state->FileName, &state->Macs)) {
    printf("Error importing VPD information.\n");
  }
  ListFirstNics(&state->LanCount, state->NicList, state->ListHead);
  state->LanCount = MAC_SLOTS;
  state->NicList[MAC_SLOTS - 1] = MAC_SLOTS;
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

// The record then describes the card's ports: up to four list entries from
// the first port of whichever controller comes first.
void ListCardPorts(WorkerState *state, uint32_t furtherIndex) {
  const uint32_t own = ControllerFirstIndex(state->Nic - 1u, state->ListHead);
  const uint32_t further = ControllerFirstIndex(furtherIndex, state->ListHead);
  ListNicsFrom(own < further ? own : further, &state->LanCount, state->NicList,
               state->ListHead);
}

// The further ports of a multi-controller card, on the families that have
// such a step: from the information file, or from the controller before or
// after the chosen NIC's ports.
void GatherFurtherPorts(WorkerState *state) {
  const ControllerFamily *family = state->Family;
  const CardRow *card = state->Card;
  if (family->ReadFurtherPorts == nullptr) {
    return;
  }
  if (card->Ports == PORTS_FROM_FILE) {
    TakeMacsFromFile(state);
    return;
  }
  uint32_t index = 0;
  if (!FurtherControllerIndex(state, card->Ports == PORTS_PREVIOUS_CONTROLLER, &index)) {
    return;
  }
  NAL_ADAPTER_HANDLE further = OpenListAdapterHandle(state, index);
  const FurtherPortsReader reader = card->ReadFurtherPorts != nullptr && further != nullptr
                                        ? card->ReadFurtherPorts
                                        : family->ReadFurtherPorts;
  NoteMacsRead(state,
               reader(state->Handle, further, state->LanCount, &state->Version, &state->Macs));
  ListCardPorts(state, index);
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
void WriteBuiltRecord(WorkerState *state) {
  char ports[kPortRangeTextSize];
  snprintf(ports, sizeof(ports), "NIC%d to NIC%d", static_cast<int>(state->NicList[0]),
          static_cast<int>(LastListedNic(state)));
  const RecordWrite write = {state->Handle, &state->Record, true, state->Nic, state->Nic, ports};
  WriteAndCommitRecord(state, write);
}

}  // namespace

void ImportAndWriteVpd(WorkerState *state) {
  UseFileName(state, VpdInfoFileName());
  if (!ImportVpdInfo(state->FileName, &state->Texts)) {
    printf("Not able to import VPD information.\n");
    return;
  }
  state->Built = true;

  NoteMacsRead(state, ReadVersionAndMacs(state));
  // Without a VPD area, or without the ports' addresses, nothing is written:
  // not the record, and not the VPD-enable word either, which no checksum
  // update would then commit.
  if (!state->NoVpdArea && !state->MacsUnread) {
    EnableVpdForController(state->Handle, state->Type);
  }
  if (state->MultiController) {
    GatherFurtherPorts(state);
  }

  VpdTextFields texts = state->Texts;
  BuildVpdStructure(&state->Record.Image, &state->Version, state->LanCount, &texts, &state->Macs);
  SaveRecordBinary(&state->Record.Image);

  if (state->NoVpdArea) {
    // Said already when the VPD area was looked for.
  } else if (state->MacsUnread) {
    ReportMacsNotRead(state->Nic);
  } else {
    WriteBuiltRecord(state);
  }

  if (HasSecondController(state)) {
    WriteSecondControllerVpd(state);
  }
}
