// Whether a further controller that the list places next to the chosen NIC's
// own ports is a controller of the chosen NIC's card or another card's.
#include "nic/worker_state.h"
#include "platform/libc.h"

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
  // Elsewhere, the bus right after the chosen NIC's among them, a controller
  // of the card reports the card's own subsystem vendor and subsystem IDs;
  // its device ID may be another model's.
  *identityStatus = NalGetVendorInformation(handle, identity);
  if (*identityStatus != NAL_SUCCESS) {
    memset(identity, 0, sizeof(*identity));
    return CARD_MEMBERSHIP_UNKNOWN;
  }
  const bool sameVendor =
      state->PciDevice != nullptr && identity->SubVendorId == state->PciDevice->Header.SubVendorId;
  return sameVendor && identity->SubDeviceId == state->SubsystemId ? CARD_MEMBER : CARD_OTHER;
}

void ReportIdentityUnread(uint32_t nic, NAL_STATUS status) {
  printf("NIC%d is not taken for a controller of this card: its identity could not be read. "
         "Error : %s\n",
         static_cast<int>(nic), NalGetStatusCodeDescription(status));
}
