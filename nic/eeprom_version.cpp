// EEPROM version text and VPD-enable bit.
#include "nic/eeprom_version.h"

#include "nic/family_layout.h"
#include "nic/family_table.h"
#include "platform/libc.h"

namespace {

// Reads the three words and formats the text. The ETrack low half's status is
// not looked at; the high half's failure is reported with the reader's own
// message, the version word's with the common one.
EepromVersionText *MakeVersionText(NAL_ADAPTER_HANDLE handle, const VersionWords &words,
                                   const char *etrackHighMessage, EepromVersionText *version) {
  uint16_t etrackLow = 0;
  uint16_t etrackHigh = 0;
  uint16_t versionWord = 0;
  char text[EEPROM_VERSION_TEXT_SIZE];
  memset(version, 0, sizeof(*version));
  memset(text, 0, sizeof(text));

  NalReadEeprom16(handle, words.EtrackLow, &etrackLow);
  NAL_STATUS status = NalReadEeprom16(handle, words.EtrackHigh, &etrackHigh);
  if (status != NAL_SUCCESS) {
    printf(etrackHighMessage, NalGetStatusCodeDescription(status));
  }
  status = NalReadEeprom16(handle, words.Version, &versionWord);
  if (status != NAL_SUCCESS) {
    printf("Read EEPROM version FAILED. Error : %s\n", NalGetStatusCodeDescription(status));
  }

  // At most 1 + 1 + 2 + 1 + 6 + 4 = 15 characters, so the text always fits
  // the 16 bytes with its terminating zero.
  sprintf(text, "%x.%02X %#04x%04x", (unsigned)(versionWord >> 12),
           (unsigned)(versionWord & 0xFF), (unsigned)etrackHigh, (unsigned)etrackLow);
  memcpy(version->Text, text, sizeof(text));
  return version;
}

}  // namespace

EepromVersionText *GetEepromVersion(NAL_ADAPTER_HANDLE handle, EepromVersionText *version) {
  return MakeVersionText(handle, kVersionWordsMain, "Read EID FAILED. Error : %s\n", version);
}

EepromVersionText *GetEepromVersionAlt1(NAL_ADAPTER_HANDLE handle, EepromVersionText *version) {
  return MakeVersionText(handle, kVersionWordsAlt1, "Read EEPROM version FAILED. Error : %s\n",
                         version);
}

EepromVersionText *GetEepromVersionAlt2(NAL_ADAPTER_HANDLE handle, EepromVersionText *version) {
  return MakeVersionText(handle, kVersionWordsAlt2, "Read EEPROM version FAILED. Error : %s\n",
                         version);
}

NAL_STATUS EnableVpdPciCapability(NAL_ADAPTER_HANDLE handle, uint16_t word, uint16_t bit) {
  uint16_t value = 0;
  NAL_STATUS status = NalReadEeprom16(handle, word, &value);
  if (status != NAL_SUCCESS) {
    return status;
  }
  const uint16_t mask = (uint16_t)(1u << (bit & 15));
  if ((value & mask) != 0) {
    return NAL_SUCCESS;
  }
  value = (uint16_t)(value | mask);
  printf("\nEnabling VPD_PCI_Capability.\n*** PLEASE A/C RECYCLE THE SYSTEM. ***\n");
  status = NalWriteEeprom16(handle, word, value);
  if (status != NAL_SUCCESS) {
    printf("VPD_PCI_Cap enabling FAILED. Error : %s\n", NalGetStatusCodeDescription(status));
    return status;
  }
  return NAL_SUCCESS;
}

uint16_t GetVpdPciCapWord(NAL_ADAPTER_HANDLE handle) {
  uint16_t value = 0;
  NAL_STATUS status = NalReadEeprom16(handle, kVpdCapPointerWord, &value);
  if (status != NAL_SUCCESS) {
    printf("Read VPD_PCI_CAP FAILED. Error : %s\n", NalGetStatusCodeDescription(status));
    return 0;
  }
  return (uint16_t)(value + kVpdCapPointerBias);
}

void EnableVpdForController(NAL_ADAPTER_HANDLE handle, int32_t controllerType) {
  const ControllerFamily *family = FamilyFor(controllerType);
  if (family == nullptr) {
    return;
  }
  switch (family->EnableKind) {
    case VPD_ENABLE_NONE:
      return;
    case VPD_ENABLE_FIXED_WORD:
      EnableVpdPciCapability(handle, family->EnableWord, family->EnableBit);
      return;
    case VPD_ENABLE_WORD_FROM_CAP: {
      // 0 is the lookup's "no word known": word 0 is never the enable word,
      // so nothing is set rather than bit 0 of the NVM's first word.
      uint16_t word = GetVpdPciCapWord(handle);
      if (word == 0) {
        printf("VPD_PCI_Capability not enabled: the VPD-enable word is unknown.\n");
        return;
      }
      EnableVpdPciCapability(handle, word, family->EnableBit);
      return;
    }
  }
}
