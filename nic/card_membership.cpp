// Whether a further or second controller that the list places next to the
// chosen NIC's own ports is a controller of the chosen NIC's card or
// another card's, and the line that says why one is not taken.
#include "nic/worker_state.h"
#include "platform/libc.h"

namespace {

// Reads a controller's identity; all zero when the read fails, since an SDK
// may fill part of the record before it fails and the line must not name
// half-read IDs.
bool ReadIdentity(NAL_ADAPTER_HANDLE handle, NAL_VENDOR_INFO *identity, NAL_STATUS *status) {
  memset(identity, 0, sizeof(*identity));
  *status = NalGetVendorInformation(handle, identity);
  if (*status != NAL_SUCCESS) {
    memset(identity, 0, sizeof(*identity));
    return false;
  }
  return true;
}

}  // namespace

CardMembership FurtherControllerMembership(const WorkerState *state, NAL_ADAPTER_HANDLE handle,
                                           uint32_t index, bool before, NAL_VENDOR_INFO *identity,
                                           NAL_STATUS *identityStatus) {
  memset(identity, 0, sizeof(*identity));
  *identityStatus = NAL_SUCCESS;
  // Where only the card's own controller can sit, the place decides without
  // asking the controller anything.
  if (OnCardBuses(state->Nic - 1u, index, before, state->ListHead)) {
    return CARD_MEMBER;
  }
  // A card never spans two PCI segments: a controller on another segment is
  // another card's, whatever it reports. Its identity only names it.
  const bool sameSegment = OnOneSegment(state->Nic - 1u, index, state->ListHead);
  if (!ReadIdentity(handle, identity, identityStatus)) {
    return sameSegment ? CARD_MEMBERSHIP_UNKNOWN : CARD_OTHER;
  }
  if (!sameSegment) {
    return CARD_OTHER;
  }
  // Elsewhere on the segment, the bus right after the chosen NIC's among
  // them, a controller of the card reports the card's own subsystem vendor
  // and subsystem IDs; its device ID may be another model's.
  const bool sameVendor =
      state->PciDevice != nullptr && identity->SubVendorId == state->PciDevice->Header.SubVendorId;
  return sameVendor && identity->SubDeviceId == state->SubsystemId ? CARD_MEMBER : CARD_OTHER;
}

CardMembership SecondControllerMembership(const WorkerState *state, NAL_ADAPTER_HANDLE handle,
                                          uint32_t index, NAL_VENDOR_INFO *identity,
                                          NAL_STATUS *identityStatus) {
  if (IsPortOfNextController(state->Nic, index, state->ListHead)) {
    return FurtherControllerMembership(state, handle, index, false, identity, identityStatus);
  }
  // Not a port of the controller that follows the chosen NIC's ports at
  // all; its identity only names it.
  ReadIdentity(handle, identity, identityStatus);
  return CARD_OTHER;
}

void ReportControllerNotTaken(uint32_t nic, ControllerRole role, const NAL_VENDOR_INFO &identity,
                              NAL_STATUS identityStatus) {
  if (identityStatus != NAL_SUCCESS) {
    printf("NIC%d is not taken for a controller of this card: its identity could not be read. "
           "Error : %s\n",
           static_cast<int>(nic), NalGetStatusCodeDescription(identityStatus));
  } else if (role == FURTHER_CONTROLLER) {
    printf("NIC%d is not the further controller of this card (device %04X, SSID %04X): its "
           "ports are not taken.\n",
           static_cast<int>(nic), static_cast<unsigned>(identity.DeviceId),
           static_cast<unsigned>(identity.SubDeviceId));
  } else {
    printf("NIC%d is not the second controller of this card (SSID %04X): it is left untouched.\n",
           static_cast<int>(nic), static_cast<unsigned>(identity.SubDeviceId));
  }
}
