// The card table and the readers that its cards use in place of their
// family's.
#include "nic/card_table.h"

#include "nic/controller_type.h"
#include "nic/mac_readers.h"

namespace {

// The eight-port E830 card: the first and the last port's address.
MacReadResult EightPortMacs(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                   MacAddressList *macs) {
  return ReadMacsAtOffsetEight(handle, macArea, lanCount, nullptr, macs);
}

// The I350 card whose further controller has its ports behind its own LAN
// pointer.
MacReadResult FurtherControllerLanPointer(NAL_ADAPTER_HANDLE, NAL_ADAPTER_HANDLE further,
                                          uint16_t lanCount, MacSlotStart start,
                                          EepromVersionText *, MacAddressList *macs) {
  return ReadMacsSecondController(further, lanCount, nullptr, macs, start);
}

// Fields: subsystem ID, multi-controller, type, LAN count, MAC reader,
// further ports, further-ports reader, second controller.
const CardRow kCards[] = {
    {0x089E, true, CONTROLLER_I350, 0, nullptr, PORTS_NEXT_CONTROLLER,
     FurtherControllerLanPointer},
    {0x0847, true},
    {0x0869, true},
    {0x085E, true},
    {0x0873, true},
    {0x0904, true},
    {0x091A, true},
    {0x091B, true},
    {0x091F, true, CONTROLLER_X550, 0, nullptr, PORTS_PREVIOUS_CONTROLLER},
    {0x0949, true, CONTROLLER_X550, 0, nullptr, PORTS_FROM_FILE},
    {0x094E, true, CONTROLLER_I350, 0, nullptr, PORTS_FROM_FILE},
    {0x1D91, true, CONTROLLER_UNSUPPORTED, 0, nullptr, PORTS_NEXT_CONTROLLER, nullptr, true},
    {0x1E2E, true, CONTROLLER_UNSUPPORTED, 0, nullptr, PORTS_NEXT_CONTROLLER, nullptr, true},
    {0x1B51, false, CONTROLLER_E810, 2},
    {0x1E1C, false, CONTROLLER_E830, 8, EightPortMacs},
};

const CardRow kPlainCard = {0};

const CardRow *RowOf(uint32_t subsystemId) {
  for (const CardRow &card : kCards) {
    if (card.SubsystemId == subsystemId) {
      return &card;
    }
  }
  return nullptr;
}

}  // namespace

const CardRow *CardFor(uint32_t subsystemId, int32_t controllerType) {
  const CardRow *card = RowOf(subsystemId);
  if (card == nullptr ||
      (card->ControllerType != CONTROLLER_UNSUPPORTED && card->ControllerType != controllerType)) {
    return &kPlainCard;
  }
  return card;
}

bool IsMultiControllerId(uint32_t subsystemId) {
  const CardRow *card = RowOf(subsystemId);
  return card != nullptr && card->MultiController;
}
