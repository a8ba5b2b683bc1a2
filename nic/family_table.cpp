// The controller family table and the readers it names, in the shape the
// worker calls them.
#include "nic/family_table.h"

#include "nic/controller_type.h"
#include "nic/eeprom_version.h"
#include "nic/family_layout.h"
#include "nic/mac_readers.h"
#include "platform/libc.h"

namespace {

// The first controller's addresses; the worker has the version text made
// before, by the row's version reader.
MacReadResult X540Macs(NAL_ADAPTER_HANDLE handle, uint16_t, uint16_t lanCount, MacAddressList *macs) {
  return ReadMacsFamily1(handle, lanCount, nullptr, macs, kFromSlot1);
}
MacReadResult I350Macs(NAL_ADAPTER_HANDLE handle, uint16_t, uint16_t lanCount, MacAddressList *macs) {
  return ReadMacsFamily2(handle, lanCount, nullptr, macs);
}
MacReadResult X710Macs(NAL_ADAPTER_HANDLE handle, uint16_t, uint16_t lanCount, MacAddressList *macs) {
  return ReadMacsByLanPointer(handle, lanCount, nullptr, macs, kFromSlot1);
}
MacReadResult X550Macs(NAL_ADAPTER_HANDLE handle, uint16_t, uint16_t lanCount, MacAddressList *macs) {
  return ReadMacsFamily5(handle, lanCount, nullptr, macs, kFromSlot1);
}
MacReadResult X82599Macs(NAL_ADAPTER_HANDLE handle, uint16_t, uint16_t lanCount, MacAddressList *macs) {
  return ReadMacsFamily6(handle, lanCount, nullptr, macs);
}
MacReadResult I210Macs(NAL_ADAPTER_HANDLE handle, uint16_t, uint16_t lanCount, MacAddressList *macs) {
  return ReadMacsFamily7(handle, lanCount, nullptr, macs);
}
MacReadResult ModuleChainMacs(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                     MacAddressList *macs) {
  return ReadMacsAtOffset(handle, macArea, lanCount, nullptr, macs, kFromSlot1);
}

// Further controllers: the X540's own reader on it, without a version text;
// the I350 card's ports behind the chosen NIC's LAN pointer; the X550's own
// reader on it, whose version text replaces the first controller's.
MacReadResult X540FurtherPorts(NAL_ADAPTER_HANDLE, NAL_ADAPTER_HANDLE further, uint16_t lanCount,
                               MacSlotStart start, EepromVersionText *, MacAddressList *macs) {
  return ReadMacsFamily1(further, lanCount, nullptr, macs, start);
}
MacReadResult I350FurtherPorts(NAL_ADAPTER_HANDLE own, NAL_ADAPTER_HANDLE, uint16_t lanCount,
                               MacSlotStart start, EepromVersionText *version,
                               MacAddressList *macs) {
  return ReadMacsByLanPointer(own, lanCount, version, macs, start);
}
MacReadResult X550FurtherPorts(NAL_ADAPTER_HANDLE, NAL_ADAPTER_HANDLE further, uint16_t lanCount,
                               MacSlotStart start, EepromVersionText *version,
                               MacAddressList *macs) {
  return ReadMacsFamily5(further, lanCount, version, macs, start);
}

const ControllerFamily kFamilies[] = {
    {"X540", CONTROLLER_X540, &kVersionMain, X540Macs, VPD_AREA_FIXED_WORD, 0x700, 0,
     VPD_ENABLE_NONE, 0, 0, NVM_WRITES_STAGED, X540FurtherPorts, false, false, false},
    {"I350", CONTROLLER_I350, &kVersionAlt2, I350Macs, VPD_AREA_FIXED_WORD, 0x1700, 0,
     VPD_ENABLE_NONE, 0, 0, NVM_WRITES_THROUGH, I350FurtherPorts, true, true, false},
    {"XL710", CONTROLLER_X710, &kVersionMain, X710Macs, VPD_AREA_FIXED_WORD, 0x40A, 0,
     VPD_ENABLE_WORD_FROM_CAP, 0, 0, NVM_WRITES_STAGED, nullptr},
    {"XXV710", CONTROLLER_XXV710, &kVersionMain, X710Macs, VPD_AREA_FIXED_WORD, 0x40A, 0,
     VPD_ENABLE_WORD_FROM_CAP, 0, 0, NVM_WRITES_STAGED, nullptr},
    // The X710 class again; "XL710" and "XXV710" do not contain "X710".
    {"X710", CONTROLLER_X710},
    {"X550", CONTROLLER_X550, &kVersionMain, X550Macs, VPD_AREA_POINTER_WORD, 0x55B,
     kX550VpdPointerWord, VPD_ENABLE_FIXED_WORD, 0x118, 0, NVM_WRITES_STAGED, X550FurtherPorts,
     false, true, true},
    {"82599", CONTROLLER_82599, &kVersionAlt1, X82599Macs, VPD_AREA_FIXED_WORD, 0x248, 0,
     VPD_ENABLE_NONE, 0, 0, NVM_WRITES_THROUGH, nullptr},
    {"I210", CONTROLLER_I210, &kVersionAlt2, I210Macs, VPD_AREA_FIXED_WORD, 0x5F8, 0,
     VPD_ENABLE_FIXED_WORD, 10, 12, NVM_WRITES_STAGED, nullptr},
    // The 82599 class again, tested after "I210".
    {"X520-2", CONTROLLER_82599},
    {"E810", CONTROLLER_E810, &kVersionMain, ModuleChainMacs, VPD_AREA_MODULE_CHAIN, 0, 0,
     VPD_ENABLE_NONE, 0, 0, NVM_WRITES_STAGED, nullptr},
    {"E830", CONTROLLER_E830, &kVersionMain, ModuleChainMacs, VPD_AREA_MODULE_CHAIN, 0, 0,
     VPD_ENABLE_NONE, 0, 0, NVM_WRITES_STAGED, nullptr},
    {"E610", CONTROLLER_E610, &kVersionMain, ModuleChainMacs, VPD_AREA_MODULE_CHAIN, 0, 0,
     VPD_ENABLE_NONE, 0, 0, NVM_WRITES_STAGED, nullptr},
};

}  // namespace

const ControllerFamily *FamilyFor(int32_t controllerType) {
  // The first row of a type is the one with its facts.
  for (const ControllerFamily &family : kFamilies) {
    if (family.ControllerType == controllerType) {
      return &family;
    }
  }
  return nullptr;
}

int32_t ControllerTypeForName(const char *name) {
  for (const ControllerFamily &family : kFamilies) {
    if (strstr(name, family.Designation) != nullptr) {
      return family.ControllerType;
    }
  }
  return CONTROLLER_UNSUPPORTED;
}

