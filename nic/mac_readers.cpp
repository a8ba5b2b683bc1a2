// MAC address readers. Word addresses, selector bits and limits come from
// nic/family_layout.h.
#include "nic/mac_readers.h"

#include "nic/eeprom_version.h"
#include "nic/family_layout.h"
#include "nic/nvm_words_read.h"
#include "platform/libc.h"

namespace {

// Has the version text made in a local buffer and copies all 16 bytes to the
// caller's; nothing when the call wants no version text. Notes in the result
// when a word of the text could not be read.
void CopyVersionText(NAL_ADAPTER_HANDLE handle, const VersionSource &source,
                     EepromVersionText *version, MacReadResult *result) {
  if (version == nullptr) {
    return;
  }
  EepromVersionText local;
  memset(&local, 0, sizeof(local));
  result->VersionMade = true;
  if (!MakeEepromVersionText(handle, source, &local)) {
    result->VersionMissing = true;
  }
  memcpy(version, &local, sizeof(local));
}

// A pointer or selector word; 0 when it cannot be read, and then *read
// becomes false: the addresses it locates or orders are not known.
uint16_t ReadWordOrZero(NAL_ADAPTER_HANDLE handle, uint32_t word, bool *read) {
  uint16_t value = 0;
  if (ReadNvmWord(handle, word, &value) != NAL_SUCCESS) {
    *read = false;
  }
  return value;
}

bool BitSet(uint16_t value, uint16_t bit) { return ((value >> bit) & 1u) != 0; }

// One address into one slot, swapped into print order whether or not the
// read succeeded; false when it failed.
bool ReadMacInto(NAL_ADAPTER_HANDLE handle, uint32_t word, uint16_t slot[MAC_WORDS]) {
  const NAL_STATUS status = ReadNvmWords(handle, word, kMacWords, slot);
  SwapMacWords(slot);
  return status == NAL_SUCCESS;
}

// Notes one slot as asked for, and as missing when it was not read.
void NoteSlot(MacReadResult *result, uint32_t slot, bool read) {
  result->SlotsAsked = static_cast<uint8_t>(result->SlotsAsked | MacSlotBit(slot));
  if (!read) {
    result->SlotsMissing = static_cast<uint8_t>(result->SlotsMissing | MacSlotBit(slot));
  }
}

// A selector orders two addresses.
const uint32_t kPairPorts = 2;

// Index of the first slot a reader fills; one past the list when the start
// lies beyond it, so that nothing is stored.
uint32_t FirstSlot(MacSlotStart start) { return start.First < MAC_SLOTS ? start.First : MAC_SLOTS; }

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

// Addresses four words apart from `firstEntry` on; `located` false when the
// words that locate them could not be read.
void ReadMacRun(NAL_ADAPTER_HANDLE handle, uint32_t firstEntry, uint16_t lanCount,
                MacAddressList *macs, MacSlotStart start, bool located,
                MacReadResult *result) {
  const uint32_t first = FirstSlot(start);
  const uint32_t ports = PortsToRead(lanCount, first, MAC_SLOTS);
  for (uint32_t i = 0; i < ports; i++) {
    const bool read = ReadMacInto(handle, firstEntry + kMacEntryStride * i, macs->Slots[first + i]);
    NoteSlot(result, first + i, read && located);
  }
}

// Two addresses whose order a selector bit tells: `whenClear` first when the
// bit is clear, `whenSet` first when it is set. `located` as for ReadMacRun.
void ReadSelectedPair(NAL_ADAPTER_HANDLE handle, bool selectorSet, uint32_t whenClear,
                      uint32_t whenSet, uint16_t lanCount, MacAddressList *macs,
                      MacSlotStart start, bool located, MacReadResult *result) {
  const uint32_t words[kPairPorts] = {selectorSet ? whenSet : whenClear, selectorSet ? whenClear : whenSet};
  const uint32_t first = FirstSlot(start);
  const uint32_t ports = PortsToRead(lanCount, first, kPairPorts);
  for (uint32_t i = 0; i < ports; i++) {
    const bool read = ReadMacInto(handle, words[i], macs->Slots[first + i]);
    NoteSlot(result, first + i, read && located);
  }
}

// The version text, then two addresses at fixed words whose order a bit of
// a selector word tells (X540, 82599 class).
MacReadResult ReadPairBySelectorWord(NAL_ADAPTER_HANDLE handle, const VersionSource &source,
                                     uint16_t selectorWord, uint16_t bit, uint32_t whenClear,
                                     uint32_t whenSet, uint16_t lanCount,
                                     EepromVersionText *version, MacAddressList *macs,
                                     MacSlotStart start) {
  MacReadResult result = {};
  CopyVersionText(handle, source, version, &result);
  if (lanCount == 0) {
    return result;
  }
  bool located = true;
  const bool selector = BitSet(ReadWordOrZero(handle, selectorWord, &located), bit);
  ReadSelectedPair(handle, selector, whenClear, whenSet, lanCount, macs, start, located,
                   &result);
  return result;
}

}  // namespace

void SwapMacWords(uint16_t slot[MAC_WORDS]) {
  for (uint32_t i = 0; i < MAC_WORDS; i++) {
    slot[i] = (uint16_t)((slot[i] << 8) | (slot[i] >> 8));
  }
}

// The LAN pointer chain: p = word 72, w = word p + 24, entries from
// (p + 24 + w) + 1 on. Both pointer words are read whatever the LAN count.
MacReadResult ReadMacsByLanPointer(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                                   EepromVersionText *version, MacAddressList *macs,
                                   MacSlotStart start) {
  MacReadResult result = {};
  CopyVersionText(handle, kVersionMain, version, &result);
  bool located = true;
  const uint16_t lanPointer = ReadWordOrZero(handle, kLanPointerWord, &located);
  const uint32_t biased = (uint32_t)lanPointer + kLanPointerBias;
  const uint16_t offset = ReadWordOrZero(handle, biased, &located);
  const uint16_t area = (uint16_t)(biased + offset);
  ReadMacRun(handle, (uint32_t)area + 1, lanCount, macs, start, located, &result);
  return result;
}

MacReadResult ReadMacsAtOffset(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                               EepromVersionText *version, MacAddressList *macs,
                               MacSlotStart start) {
  MacReadResult result = {};
  if (start.First == 0) {
    CopyVersionText(handle, kVersionMain, version, &result);
  }
  if (macArea == kNoMacArea) {
    // No address of this NVM is known: every slot asked for stays unread.
    const uint32_t first = FirstSlot(start);
    const uint32_t ports = PortsToRead(lanCount, first, MAC_SLOTS);
    for (uint32_t i = 0; i < ports; i++) NoteSlot(&result, first + i, false);
    return result;
  }
  ReadMacRun(handle, macArea, lanCount, macs, start, true, &result);
  return result;
}

MacReadResult ReadMacsAtOffsetEight(NAL_ADAPTER_HANDLE handle, uint16_t macArea,
                                    uint16_t lanCount, EepromVersionText *version,
                                    MacAddressList *macs) {
  const uint32_t kPorts = 8;
  uint16_t local[kPorts][MAC_WORDS];
  memset(local, 0, sizeof(local));
  MacReadResult result = {};
  CopyVersionText(handle, kVersionMain, version, &result);

  // The card has at most eight ports; a count outside 1 to 8 is bounded so
  // that no address lands outside the local list.
  const uint32_t ports = lanCount < kPorts ? lanCount : kPorts;
  if (ports == 0) {
    return result;
  }
  if (macArea == kNoMacArea) {
    NoteSlot(&result, 0, false);
    NoteSlot(&result, 1, false);
    return result;
  }
  bool laterRead = true;
  const bool firstRead = ReadMacInto(handle, macArea, local[0]);
  for (uint32_t i = 1; i < ports; i++) {
    laterRead = ReadMacInto(handle, (uint32_t)macArea + kMacEntryStride * i, local[i]) && laterRead;
  }
  // Slot 1 takes the first port's address, slot 2 the last one's. Every
  // port's address is read, so a port after the first whose address could
  // not be read counts against slot 2, which stands for them.
  memcpy(macs->Slots[0], local[0], sizeof(local[0]));
  memcpy(macs->Slots[1], local[ports - 1], sizeof(local[0]));
  NoteSlot(&result, 0, firstRead);
  NoteSlot(&result, 1, ports == 1 ? firstRead : laterRead);
  return result;
}

MacReadResult ReadMacsFamily1(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                              EepromVersionText *version, MacAddressList *macs,
                              MacSlotStart start) {
  return ReadPairBySelectorWord(handle, kVersionMain, kX540SelectorWord, kX540SelectorBit,
                                kX540MacWordA, kX540MacWordB, lanCount, version, macs,
                                start);
}

MacReadResult ReadMacsFamily2(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                              EepromVersionText *version, MacAddressList *macs) {
  MacReadResult result = {};
  CopyVersionText(handle, kVersionAlt2, version, &result);
  const uint32_t ports = PortsToRead(lanCount, 0, kI350MacPorts);
  for (uint32_t i = 0; i < ports; i++) {
    NoteSlot(&result, i, ReadMacInto(handle, kI350MacWords[i], macs->Slots[i]));
  }
  return result;
}

MacReadResult ReadMacsFamily5(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                              EepromVersionText *version, MacAddressList *macs,
                              MacSlotStart start) {
  MacReadResult result = {};
  CopyVersionText(handle, kVersionMain, version, &result);
  if (lanCount == 0) {
    return result;
  }
  // Read in this order: selector, then the two pointers.
  bool located = true;
  const uint16_t selectorWord = ReadWordOrZero(handle, kX550SelectorWord, &located);
  const uint16_t pointerA = ReadWordOrZero(handle, kX550MacPointerA, &located);
  const uint16_t pointerB = ReadWordOrZero(handle, kX550MacPointerB, &located);
  ReadSelectedPair(handle, BitSet(selectorWord, kX550SelectorBit), (uint32_t)pointerA + 1,
                   (uint32_t)pointerB + 1, lanCount, macs, start, located, &result);
  return result;
}

MacReadResult ReadMacsFamily6(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                              EepromVersionText *version, MacAddressList *macs) {
  return ReadPairBySelectorWord(handle, kVersionAlt1, k82599SelectorWord, k82599SelectorBit,
                                k82599MacWordA, k82599MacWordB, lanCount, version, macs, kFromSlot1);
}

MacReadResult ReadMacsFamily7(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                              EepromVersionText *version, MacAddressList *macs) {
  (void)lanCount;  // the I210 has one port; its address is read whatever the count
  MacReadResult result = {};
  CopyVersionText(handle, kVersionAlt2, version, &result);
  NoteSlot(&result, 0, ReadMacInto(handle, kI210MacWord, macs->Slots[0]));
  return result;
}
