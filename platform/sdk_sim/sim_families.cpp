// The one table of facts per simulated controller family.
#include "platform/sdk_sim/sim_families.h"

#include "platform/libc.h"

// NVM sizes leave room for every area the tool uses: the I350's VPD area at
// 0x1700, the X710 class's LAN pointer chain and VPD-enable word, and the
// E-series module area of 12032 words from the word that NVM word 64 names.
const SimFamily kSimFamilies[SIM_FAMILY_COUNT] = {
    {"X540", 0x1528, "Intel(R) Ethernet Controller X540-AT2", 0x4000, true, true},
    {"I350", 0x1521, "Intel(R) I350 Gigabit Network Connection", 0x2000, false, false},
    {"X710", 0x1572, "Intel(R) Ethernet Controller X710 for 10GbE SFP+", 0x8000, true, true},
    {"XL710", 0x1583, "Intel(R) Ethernet Controller XL710 for 40GbE QSFP+", 0x8000, true, true},
    {"XXV710", 0x158B, "Intel(R) Ethernet Controller XXV710 for 25GbE", 0x8000, true, true},
    {"X550", 0x1563, "Intel(R) Ethernet Controller X550", 0x4000, true, true},
    {"82599", 0x10FB, "Intel(R) 82599 10 Gigabit Network Connection", 0x4000, true, false},
    {"X520-2", 0x154D, "Intel(R) Ethernet Server Adapter X520-2", 0x4000, true, false},
    {"I210", 0x1533, "Intel(R) I210 Gigabit Network Connection", 0x1000, false, true},
    {"E810", 0x1593, "Intel(R) Ethernet Controller E810-C for SFP", 0x8000, false, true},
    {"E830", 0x12D2, "Intel(R) Ethernet Controller E830-CC for QSFP", 0x8000, false, true},
    {"E610", 0x57B0, "Intel(R) Ethernet Controller E610", 0x8000, true, true},
};

const SimFamily *SimFamilyByDeviceId(uint16_t deviceId) {
  for (const SimFamily &family : kSimFamilies) {
    if (family.DeviceId == deviceId) {
      return &family;
    }
  }
  return nullptr;
}

const SimFamily *SimFamilyByDesignation(const char *designation) {
  for (const SimFamily &family : kSimFamilies) {
    if (strcmp(family.Designation, designation) == 0) {
      return &family;
    }
  }
  return nullptr;
}
