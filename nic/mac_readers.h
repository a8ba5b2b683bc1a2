// The MAC address readers, one per NVM layout of the controller families.
// Each first has the family's EEPROM version text made (when the call wants
// it), then reads one address per port into the MacAddressList and turns it
// from NVM word order into print order. They report nothing and go on with
// whatever the reads delivered; nothing outside the list's four slots and
// the version buffer is ever written. Each returns what it read: the slots
// it was asked to fill, those of them whose address it could not read (a
// failed MAC read, a pointer or selector word that locates or orders them
// unread, or an E-series NVM without a MAC area, kNoMacArea), and whether
// the version text it made lacks a word.
#ifndef QUILLAR_NIC_MAC_READERS_H
#define QUILLAR_NIC_MAC_READERS_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"
#include "vpd/vpd_types.h"

// What a reader read; bit i of a mask stands for slot i + 1.
struct MacReadResult {
  uint8_t SlotsAsked;    // the slots it was to fill
  uint8_t SlotsMissing;  // those of them it could not read
  bool VersionMissing;   // a word of the version text it made could not be read
  bool VersionMade;      // it made the caller's version text (anew)
};

// The mask bit of a 0-based slot index.
inline uint8_t MacSlotBit(uint32_t slot) { return static_cast<uint8_t>(1u << slot); }

// The number of slots in a mask.
inline uint32_t SlotCount(uint8_t mask) {
  uint32_t count = 0;
  for (; mask != 0; mask = static_cast<uint8_t>(mask >> 1)) count += mask & 1u;
  return count;
}

// Adds what a later reader read to an earlier result. A later reader that
// made the version text anew replaced the earlier text: whether a word of it
// is missing is then its own answer.
inline void AddMacReads(MacReadResult *into, const MacReadResult &from) {
  into->SlotsAsked = static_cast<uint8_t>(into->SlotsAsked | from.SlotsAsked);
  into->SlotsMissing = static_cast<uint8_t>(into->SlotsMissing | from.SlotsMissing);
  into->VersionMissing =
      from.VersionMade ? from.VersionMissing : into->VersionMissing || from.VersionMissing;
  into->VersionMade = into->VersionMade || from.VersionMade;
}

// Whether every slot asked for was read and the version text has every word.
inline bool MacReadComplete(const MacReadResult &result) {
  return result.SlotsMissing == 0 && !result.VersionMissing;
}

// Exchanges the two bytes of each of the slot's three words.
void SwapMacWords(uint16_t slot[MAC_WORDS]);

// Where a reader puts its addresses: from the 0-based slot First on, never
// past slot 4. The card's first controller fills the list from slot 1
// (kFromSlot1). A further controller of a multi-controller card fills it from
// the slot after the chosen controller's own ports, so that the record's
// ports follow each other; the slots before it are left alone.
struct MacSlotStart {
  uint32_t First;
};
constexpr MacSlotStart kFromSlot1 = {0};

// X710 class: addresses behind the LAN pointer in word 72. Version text from
// GetEepromVersion when a version buffer is given.
MacReadResult ReadMacsByLanPointer(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                          EepromVersionText *version, MacAddressList *macs,
                          MacSlotStart start);

// The I350 card 0x089E's further controller: ReadMacsByLanPointer on its
// handle.
inline MacReadResult ReadMacsSecondController(NAL_ADAPTER_HANDLE handle, uint16_t lanCount,
                                     EepromVersionText *version, MacAddressList *macs,
                                     MacSlotStart start) {
  return ReadMacsByLanPointer(handle, lanCount, version, macs, start);
}

// The MAC area of an E-series NVM whose module chain holds no MAC module:
// a real MAC module's data never starts at word 0.
constexpr uint16_t kNoMacArea = 0;

// E-series: addresses at macArea + 4i. Version text only from slot 1.
// Without a MAC area nothing is read.
MacReadResult ReadMacsAtOffset(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                      EepromVersionText *version, MacAddressList *macs, MacSlotStart start);

// Eight-port E830 card: reads lanCount (1 to 8) addresses at macArea + 4i and
// puts the first into slot 1 and the last into slot 2; slots 3 and 4 stay.
// A port after the first whose address could not be read counts as slot 2.
MacReadResult ReadMacsAtOffsetEight(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                           EepromVersionText *version, MacAddressList *macs);

// X540: words 610 and 618, order by bit 3 of word 580; at most two ports.
// Version text only when a version buffer is given.
MacReadResult ReadMacsFamily1(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs, MacSlotStart start);

// I350: words 0, 128, 192, 256 for ports 1 to 4; version from words 66/67/5.
MacReadResult ReadMacsFamily2(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs);

// X550: behind the pointers in words 9 and 10, order by bit 15 of word 1; at
// most two ports. Version text whatever the flag.
MacReadResult ReadMacsFamily5(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs, MacSlotStart start);

// 82599 and X520-2: words 432 and 440, order by bit 3 of word 402; at most two
// ports; version from words 45/46/41.
MacReadResult ReadMacsFamily6(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs);

// I210: its one address at word 0 into slot 1, whatever the LAN count;
// version from words 66/67/5.
MacReadResult ReadMacsFamily7(NAL_ADAPTER_HANDLE handle, uint16_t lanCount, EepromVersionText *version,
                     MacAddressList *macs);

#endif  // QUILLAR_NIC_MAC_READERS_H
