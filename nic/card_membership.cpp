// Whether a further controller that the list places next to the chosen NIC's
// own ports is a controller of the chosen NIC's card or another card's.
#include "nic/worker_state.h"
#include "platform/libc.h"

CardMembership FurtherControllerMembership(const WorkerState *state, NAL_ADAPTER_HANDLE handle,
                                           uint32_t index, bool before,
                                           NAL_VENDOR_INFO *identity) {
  memset(identity, 0, sizeof(*identity));
  // Where it sits decides without asking the controller anything.
  if (OnCardBuses(state->Nic - 1u, index, before, state->ListHead)) {
    return CARD_MEMBER;
  }
  // Elsewhere, a controller of the card reports the card's own subsystem
  // vendor and subsystem IDs; its device ID may be another model's.
  if (NalGetVendorInformation(handle, identity) != NAL_SUCCESS) {
    return CARD_MEMBERSHIP_UNKNOWN;
  }
  const bool sameVendor =
      state->PciDevice != nullptr && identity->SubVendorId == state->PciDevice->Header.SubVendorId;
  return sameVendor && identity->SubDeviceId == state->SubsystemId ? CARD_MEMBER : CARD_OTHER;
}
