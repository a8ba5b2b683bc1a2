// MAC address readers. Word addresses, selector bits and limits come from
// nic/family_layout.h.
#include "nic/mac_readers.h"

#include "nic/eeprom_version.h"
#include "nic/family_layout.h"
#include "platform/libc.h"

namespace {

// Has the version text made in a local buffer and copies all 16 bytes to the
// caller's; nothing when the call wants no version text.
void CopyVersionText(NAL_ADAPTER_HANDLE handle, VersionReader reader,
                     EepromVersionText *version) {
  if (version == nullptr) {
    return;
  }
  EepromVersionText local;
  memset(&local, 0, sizeof(local));
  reader(handle, &local);
  memcpy(version, &local, sizeof(local));
}

// A pointer or selector word; 0 when it cannot be read, and then *read
// becomes false: the addresses it locates or orders are not known.
uint16_t ReadWordOrZero(NAL_ADAPTER_HANDLE handle, uint32_t word, bool *read) {
  uint16_t value = 0;
  if (NalReadEeprom16(handle, word, &value) != NAL_SUCCESS) {
    *read = false;
  }
  return value;
}

bool BitSet(uint16_t value, uint16_t bit) { return ((value >> bit) & 1u) != 0; }

// One address into one slot, swapped into print order whether or not the
// read succeeded; false when it failed.
bool ReadMacInto(NAL_ADAPTER_HANDLE handle, uint32_t word, uint16_t slot[MAC_WORDS]) {
  const NAL_STATUS status = NalReadEepromBuffer(handle, word, kMacWords, slot);
  SwapMacWords(slot);
  return status == NAL_SUCCESS;
}

// A further controller's addresses go from slot 3 on; a selector orders
// two addresses.
const uint32_t kFurtherControllerSlot = 2;
const uint32_t kPairPorts = 2;

// Index of the first slot a reader fills: slot 1, or slot 3 for a further
// controller.
uint32_t FirstSlot(bool secondController) { return secondController ? kFurtherControllerSlot : 0; }

// How many ports a reader stores: the LAN count, bounded by its own limit
// and by the slots that remain from its first slot.
uint32_t PortsToRead(uint16_t lanCount, uint32_t firstSlot, uint32_t readerLimit) {
  uint32_t ports = lanCount;
  if (ports > readerLimit) {
    ports = readerLimit;
  }
  if (ports > MAC_SLOTS - firstSlot) {
    ports = MAC_SLOTS - firstSlot;
  }
  return ports;
}

// Addresses four words apart from `firstEntry` on.
bool ReadMacRun(NAL_ADAPTER_HANDLE handle, uint32_t firstEntry, uint16_t lanCount,
                MacAddressList *macs, bool secondController) {
  const uint32_t first = FirstSlot(secondController);
  const uint32_t ports = PortsToRead(lanCount, first, MAC_SLOTS);
  bool read = true;
  for (uint32_t i = 0; i < ports; i++) {
    read = ReadMacInto(handle, firstEntry + kMacEntryStride * i, macs->Slots[first + i]) && read;
  }
  return read;
}

// Two addresses whose order a selector bit tells: `whenClear` first when the
// bit is clear, `whenSet` first when it is set.
bool ReadSelectedPair(NAL_ADAPTER_HANDLE handle, bool selectorSet, uint32_t whenClear,
                      uint32_t whenSet, uint16_t lanCount, MacAddressList *macs,
                      bool secondController) {
  const uint32_t words[kPairPorts] = {selectorSet ? whenSet : whenClear, selectorSet ? whenClear : whenSet};
  const uint32_t first = FirstSlot(secondController);
  const uint32_t ports = PortsToRead(lanCount, first, kPairPorts);
  bool read = true;
  for (uint32_t i = 0; i < ports; i++) {
    read = ReadMacInto(handle, words[i], macs->Slots[first + i]) && read;
  }
  return read;
}

// The version text, then two addresses at fixed words whose order a bit of
// a selector word tells (X540, 82599 class).
bool ReadPairBySelectorWord(NAL_ADAPTER_HANDLE handle, VersionReader reader,
                            uint16_t selectorWord, uint16_t bit, uint32_t whenClear,
                            uint32_t whenSet, uint16_t lanCount, EepromVersionText *version,
                            MacAddressList *macs, bool secondController) {
  CopyVersionText(handle, reader, version);
  if (lanCount == 0) {
    return true;
  }
  bool read = true;
  const bool selector = BitSet(ReadWordOrZero(handle, selectorWord, &read), bit);
  return ReadSelectedPair(handle, selector, whenClear, whenSet, lanCount, macs,
                          secondController) &&
         read;
}

}  // namespace

void SwapMacWords(uint16_t slot[MAC_WORDS]) {
  for (uint32_t i = 0; i < MAC_WORDS; i++) {
    slot[i] = (uint16_t)((slot[i] << 8) | (slot[i] >> 8));
  }
}

// The LAN pointer chain: p = word 72, w = word p + 24, entries from
// (p + 24 + w) + 1 on. Both pointer words are read whatever the LAN count.
bool ReadMacsByLanPointer(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                          EepromVersionText *version, MacAddressList *macs,
                          bool secondController) {
  CopyVersionText(handle, GetEepromVersion, version);
  bool read = true;
  const uint16_t lanPointer = ReadWordOrZero(handle, kLanPointerWord, &read);
  const uint32_t biased = (uint32_t)lanPointer + kLanPointerBias;
  const uint16_t offset = ReadWordOrZero(handle, biased, &read);
  const uint16_t area = (uint16_t)(biased + offset);
  return ReadMacRun(handle, (uint32_t)area + 1, lanCount, macs, secondController) && read;
}

bool ReadMacsAtOffset(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                      EepromVersionText *version, MacAddressList *macs, bool secondController) {
  if (!secondController) {
    CopyVersionText(handle, GetEepromVersion, version);
  }
  if (macArea == kNoMacArea) {
    return lanCount == 0;
  }
  return ReadMacRun(handle, macArea, lanCount, macs, secondController);
}

bool ReadMacsAtOffsetEight(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                           EepromVersionText *version, MacAddressList *macs) {
  const uint32_t kPorts = 8;
  uint16_t local[kPorts][MAC_WORDS];
  memset(local, 0, sizeof(local));
  CopyVersionText(handle, GetEepromVersion, version);

  // The card has at most eight ports; a count outside 1 to 8 is bounded so
  // that no address lands outside the local list.
  const uint32_t ports = lanCount < kPorts ? lanCount : kPorts;
  if (ports == 0) {
    return true;
  }
  if (macArea == kNoMacArea) {
    return false;
  }
  bool read = true;
  for (uint32_t i = 0; i < ports; i++) {
    read = ReadMacInto(handle, (uint32_t)macArea + kMacEntryStride * i, local[i]) && read;
  }
  memcpy(macs->Slots[0], local[0], sizeof(local[0]));
  memcpy(macs->Slots[1], local[ports - 1], sizeof(local[0]));
  return read;
}

bool ReadMacsFamily1(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs, bool secondController) {
  return ReadPairBySelectorWord(handle, GetEepromVersion, kX540SelectorWord, kX540SelectorBit,
                                kX540MacWordA, kX540MacWordB, lanCount, version, macs,
                                secondController);
}

bool ReadMacsFamily2(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs) {
  CopyVersionText(handle, GetEepromVersionAlt2, version);
  const uint32_t ports = PortsToRead(lanCount, 0, kI350MacPorts);
  bool read = true;
  for (uint32_t i = 0; i < ports; i++) {
    read = ReadMacInto(handle, kI350MacWords[i], macs->Slots[i]) && read;
  }
  return read;
}

bool ReadMacsFamily5(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs, bool secondController) {
  CopyVersionText(handle, GetEepromVersion, version);
  if (lanCount == 0) {
    return true;
  }
  // Read in this order: selector, then the two pointers.
  bool read = true;
  const uint16_t selectorWord = ReadWordOrZero(handle, kX550SelectorWord, &read);
  const uint16_t pointerA = ReadWordOrZero(handle, kX550MacPointerA, &read);
  const uint16_t pointerB = ReadWordOrZero(handle, kX550MacPointerB, &read);
  return ReadSelectedPair(handle, BitSet(selectorWord, kX550SelectorBit),
                          (uint32_t)pointerA + 1, (uint32_t)pointerB + 1, lanCount, macs,
                          secondController) &&
         read;
}

bool ReadMacsFamily6(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs) {
  return ReadPairBySelectorWord(handle, GetEepromVersionAlt1, k82599SelectorWord,
                                k82599SelectorBit, k82599MacWordA, k82599MacWordB, lanCount,
                                version, macs, false);
}

bool ReadMacsFamily7(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs) {
  (void)lanCount;  // the I210 has one port; its address is read whatever the count
  CopyVersionText(handle, GetEepromVersionAlt2, version);
  return ReadMacInto(handle, kI210MacWord, macs->Slots[0]);
}
