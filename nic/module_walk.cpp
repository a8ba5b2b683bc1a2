// Module-chain walk over one in-memory copy of the module area.
#include "nic/module_walk.h"

#include "nic/family_layout.h"
#include "nic/nvm_access.h"
#include "nic/nvm_words_read.h"
#include "platform/libc.h"
#include "vpd/vpd_types.h"

namespace {

// The area copy (24 KB): static rather than on the stack, which the firmware
// keeps small. It serves one call at a time; every call clears it.
uint16_t gModuleArea[kModuleAreaWords];

}  // namespace

void getTLV_ESeries_LAN_Ptr(NAL_ADAPTER_HANDLE handle, uint16_t *macArea, uint16_t *vpdArea) {
  uint16_t start = 0;
  if (ReadNvmWord(handle, kModuleAreaPointerWord, &start) != NAL_SUCCESS) {
    // Without the start word there is no area to walk; the results keep the
    // caller's values.
    return;
  }

  memset(gModuleArea, 0, sizeof(gModuleArea));
  NAL_STATUS status = NalReadEepromBuffer(handle, start, kModuleAreaWords, gModuleArea);
  if (status != NAL_SUCCESS) {
    status = ReadEEpromBuffer(handle, start, kModuleAreaWords, gModuleArea);
    printf("getTLV_ESeries_LAN_Ptr NalReadEepromBuffer - %s\n",
           NalGetStatusCodeDescription(status));
  }

  // Positions are indexes into the copy (NVM word start + index); word
  // `start` holds the area's length, the first header follows it. A header
  // must lie wholly inside the copy, whatever a length word says.
  bool macFound = false;
  bool vpdFound = false;
  uint32_t modules = 0;
  uint32_t at = kModuleAreaLengthWords;
  while (at + 1 < kModuleAreaWords) {
    const uint16_t type = gModuleArea[at];
    const uint16_t length = gModuleArea[at + 1];
    // The results are 16-bit word offsets; a data start beyond word 0xFFFF
    // cannot be named and is not taken as found.
    const uint32_t dataStart = (uint32_t)start + at + kModuleHeaderWords;
    const bool nameable = dataStart <= 0xFFFF;
    if (type == kModuleTypeMacArea && !macFound && nameable) {
      *macArea = (uint16_t)dataStart;
      macFound = true;
      if (vpdFound) {
        break;
      }
    }
    if (type == kModuleTypeVpdArea && !vpdFound && nameable) {
      // The first VPD module is the VPD area; one too short for the record's
      // words leaves none, since a write there would run into the next module.
      if (length >= VPD_NVM_WORDS) {
        *vpdArea = (uint16_t)dataStart;
      }
      vpdFound = true;
      if (macFound) {
        break;
      }
    }
    modules++;
    at += (uint32_t)length + kModuleHeaderWords;
    if ((macFound || vpdFound) && modules >= kModuleWalkLimit) {
      break;
    }
  }
}
