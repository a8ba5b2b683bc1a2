// The EEPROM version text of a controller and its NVM's VPD-enable bit.
#ifndef QUILLAR_NIC_EEPROM_VERSION_H
#define QUILLAR_NIC_EEPROM_VERSION_H

#include <stdint.h>

#include "nic/family_layout.h"
#include "platform/sdk/nal_sdk.h"
#include "vpd/vpd_types.h"

// Where a family keeps the words of its version text, and what it prints
// when the ETrack high half cannot be read.
struct VersionSource {
  VersionWords Words;
  const char *EtrackHighMessage;
};
extern const VersionSource kVersionMain;  // GetEepromVersion
extern const VersionSource kVersionAlt1;  // GetEepromVersionAlt1
extern const VersionSource kVersionAlt2;  // GetEepromVersionAlt2

// Makes the version text from the source's words as the three readers below
// do, and tells whether all three words were read: a text made from a word
// that could not be read is no EEPROM version of this controller.
bool MakeEepromVersionText(NAL_ADAPTER_HANDLE handle, const VersionSource &source,
                           EepromVersionText *version);

// Fill all 16 bytes of *version with "%x.%02X %#04x%04x" made from the
// version word (major bits 15-12, minor bits 7-0) and the ETrack identifier
// (high half, then low half), and return version. A failed read is reported
// on the console and the word enters the text as the SDK left it (0 when the
// SDK stored nothing).
//   GetEepromVersion:     ETrack words 45/46, version word 24
//   GetEepromVersionAlt1: ETrack words 45/46, version word 41
//   GetEepromVersionAlt2: ETrack words 66/67, version word 5
EepromVersionText *GetEepromVersion(NAL_ADAPTER_HANDLE handle, EepromVersionText *version);
EepromVersionText *GetEepromVersionAlt1(NAL_ADAPTER_HANDLE handle, EepromVersionText *version);
EepromVersionText *GetEepromVersionAlt2(NAL_ADAPTER_HANDLE handle, EepromVersionText *version);

// Sets bit `bit` of NVM word `word`, keeping its other bits. Writes nothing
// when the read fails (returns its status) or the bit is already set
// (returns 0). Otherwise prints the A/C-recycle notice, writes the word and
// returns the write's status (with a message when it failed). No checksum
// update: the record write that follows in the import has it.
NAL_STATUS EnableVpdPciCapability(NAL_ADAPTER_HANDLE handle, uint16_t word, uint16_t bit);

// X710 class: the word offset of the VPD-enable word, NVM word 8 plus 0xE7
// (modulo 0x10000); 0 when word 8 cannot be read (with a message).
uint16_t GetVpdPciCapWord(NAL_ADAPTER_HANDLE handle);

// The import's VPD-enable step for a controller type: X710 class bit 0 of
// the word GetVpdPciCapWord names, X550 bit 0 of word 0x118, I210 bit 12 of
// word 10, nothing for the others. When the X710 class's enable word is not
// known (word 8 unreadable, or it names word 0), or lies over the NVM's
// control words (below 0x40), the VPD area (vpdArea, 97 words) or a word read
// for other data in this run, no NVM word is changed and the console says
// why. True when the enable word was written (the bit was clear).
bool EnableVpdForController(NAL_ADAPTER_HANDLE handle, int32_t controllerType, uint32_t vpdArea);

#endif  // QUILLAR_NIC_EEPROM_VERSION_H
