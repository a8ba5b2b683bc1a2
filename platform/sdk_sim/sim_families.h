// The controller families that the SDK stand-in simulates: the PCI device ID
// and product name of each supported designation, and how the family's NVM
// behaves (size, run write, write staging).
#ifndef QUILLAR_PLATFORM_SDK_SIM_SIM_FAMILIES_H
#define QUILLAR_PLATFORM_SDK_SIM_SIM_FAMILIES_H

#include <stdint.h>

#define SIM_INTEL_VENDOR_ID 0x8086u

typedef struct {
  const char *Designation;   // "X540", "I350", ... as product names carry it
  uint16_t DeviceId;         // PCI device ID, vendor 0x8086
  const char *ProductName;   // what NalGetDeviceName reports
  uint32_t NvmWords;         // size of the NVM (shadow RAM) in 16-bit words
  bool HasRunWrite;          // NalWriteEepromBuffer exists for the family
  bool StagesWrites;         // writes wait in shadow RAM until a checksum update commits them
} SimFamily;

#define SIM_FAMILY_COUNT 12
extern const SimFamily kSimFamilies[SIM_FAMILY_COUNT];

// The family of a device ID of vendor 0x8086; null for an unsupported one.
const SimFamily *SimFamilyByDeviceId(uint16_t deviceId);

// The family whose designation is exactly the given text; null when none.
const SimFamily *SimFamilyByDesignation(const char *designation);

#endif  // QUILLAR_PLATFORM_SDK_SIM_SIM_FAMILIES_H
