// EEPROM version text and VPD-enable bit.
#include "nic/eeprom_version.h"

#include "nic/family_layout.h"
#include "nic/family_table.h"
#include "nic/nvm_words_read.h"
#include "platform/libc.h"
#include "vpd/vpd_record.h"

const VersionSource kVersionMain = {kVersionWordsMain, "Read EID FAILED. Error : %s\n"};
const VersionSource kVersionAlt1 = {kVersionWordsAlt1, "Read EEPROM version FAILED. Error : %s\n"};
const VersionSource kVersionAlt2 = {kVersionWordsAlt2, "Read EEPROM version FAILED. Error : %s\n"};

// Reads the three words and formats the text. The ETrack low half's failure
// is not reported; the high half's is, with the source's own message, the
// version word's with the common one.
bool MakeEepromVersionText(NAL_ADAPTER_HANDLE handle, const VersionSource &source,
                           EepromVersionText *version) {
  const VersionWords &words = source.Words;
  uint16_t etrackLow = 0;
  uint16_t etrackHigh = 0;
  uint16_t versionWord = 0;
  char text[EEPROM_VERSION_TEXT_SIZE];
  memset(version, 0, sizeof(*version));
  memset(text, 0, sizeof(text));

  bool read = ReadNvmWord(handle, words.EtrackLow, &etrackLow) == NAL_SUCCESS;
  NAL_STATUS status = ReadNvmWord(handle, words.EtrackHigh, &etrackHigh);
  if (status != NAL_SUCCESS) {
    printf(source.EtrackHighMessage, NalGetStatusCodeDescription(status));
    read = false;
  }
  status = ReadNvmWord(handle, words.Version, &versionWord);
  if (status != NAL_SUCCESS) {
    printf("Read EEPROM version FAILED. Error : %s\n", NalGetStatusCodeDescription(status));
    read = false;
  }

  // At most 1 + 1 + 2 + 1 + 6 + 4 = 15 characters, so the text always fits
  // the 16 bytes with its terminating zero.
  sprintf(text, "%x.%02X %#04x%04x", (unsigned)(versionWord >> 12),
           (unsigned)(versionWord & 0xFF), (unsigned)etrackHigh, (unsigned)etrackLow);
  memcpy(version->Text, text, sizeof(text));
  return read;
}

EepromVersionText *GetEepromVersion(NAL_ADAPTER_HANDLE handle, EepromVersionText *version) {
  MakeEepromVersionText(handle, kVersionMain, version);
  return version;
}

EepromVersionText *GetEepromVersionAlt1(NAL_ADAPTER_HANDLE handle, EepromVersionText *version) {
  MakeEepromVersionText(handle, kVersionAlt1, version);
  return version;
}

EepromVersionText *GetEepromVersionAlt2(NAL_ADAPTER_HANDLE handle, EepromVersionText *version) {
  MakeEepromVersionText(handle, kVersionAlt2, version);
  return version;
}

namespace {

// EnableVpdPciCapability, telling besides whether the word was written.
NAL_STATUS SetEnableBit(NAL_ADAPTER_HANDLE handle, uint16_t word, uint16_t bit, bool *written) {
  *written = false;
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
  *written = true;
  return NAL_SUCCESS;
}

}  // namespace

NAL_STATUS EnableVpdPciCapability(NAL_ADAPTER_HANDLE handle, uint16_t word, uint16_t bit) {
  bool written = false;
  return SetEnableBit(handle, word, bit, &written);
}

uint16_t GetVpdPciCapWord(NAL_ADAPTER_HANDLE handle) {
  uint16_t value = 0;
  NAL_STATUS status = ReadNvmWord(handle, kVpdCapPointerWord, &value);
  if (status != NAL_SUCCESS) {
    printf("Read VPD_PCI_CAP FAILED. Error : %s\n", NalGetStatusCodeDescription(status));
    return 0;
  }
  return (uint16_t)(value + kVpdCapPointerBias);
}

namespace {

// Whether a VPD-enable word that word 8 names can be used: not word 0, which
// stands for "unknown", not among the NVM's control words and checksum, not
// in the VPD area, and not a word that this run read for other data.
bool EnableWordUsable(NAL_ADAPTER_HANDLE handle, uint16_t word, uint32_t vpdArea) {
  if (word == 0) {
    printf("VPD_PCI_Capability not enabled: the VPD-enable word is unknown.\n");
    return false;
  }
  const bool inVpdArea = word >= vpdArea && word < vpdArea + VPD_NVM_WORDS;
  if (word < kLowestVpdArea || inVpdArea || OverlapsNvmWordsRead(handle, word, 1)) {
    printf("VPD_PCI_Capability not enabled: the VPD-enable word 0x%04X lies over other NVM "
           "data.\n",
           static_cast<unsigned>(word));
    return false;
  }
  return true;
}

// Sets the bit; true when its word was written.
bool EnableBit(NAL_ADAPTER_HANDLE handle, uint16_t word, uint16_t bit) {
  bool written = false;
  SetEnableBit(handle, word, bit, &written);
  return written;
}

}  // namespace

bool EnableVpdForController(NAL_ADAPTER_HANDLE handle, int32_t controllerType, uint32_t vpdArea) {
  const ControllerFamily *family = FamilyFor(controllerType);
  if (family == nullptr) {
    return false;
  }
  switch (family->EnableKind) {
    case VPD_ENABLE_NONE:
      return false;
    case VPD_ENABLE_FIXED_WORD:
      return EnableBit(handle, family->EnableWord, family->EnableBit);
    case VPD_ENABLE_WORD_FROM_CAP: {
      const uint16_t word = GetVpdPciCapWord(handle);
      if (!EnableWordUsable(handle, word, vpdArea)) {
        return false;
      }
      return EnableBit(handle, word, family->EnableBit);
    }
  }
  return false;
}
