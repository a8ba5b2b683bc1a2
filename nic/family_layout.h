// Where each controller family keeps, in its NVM, the words that the tool
// reads and writes: the EEPROM version and ETrack words, the MAC addresses
// with their pointer and selector words, the VPD area and the VPD-enable bit.
// Every such word number stands here once; the readers, the module walk and
// the family table (nic/family_table.h) take them from this header.
#ifndef QUILLAR_NIC_FAMILY_LAYOUT_H
#define QUILLAR_NIC_FAMILY_LAYOUT_H

#include <stdint.h>

// ---- EEPROM version text: the three words each version reader reads ----

typedef struct {
  uint16_t EtrackLow;   // low half of the 32-bit ETrack identifier
  uint16_t EtrackHigh;  // high half, the word after the low half
  uint16_t Version;     // version word: major in bits 15-12, minor in bits 7-0
} VersionWords;

// GetEepromVersion: X540, X710 class, X550, E810, E830, E610.
constexpr VersionWords kVersionWordsMain = {45, 46, 24};
// GetEepromVersionAlt1: 82599 and X520-2.
constexpr VersionWords kVersionWordsAlt1 = {45, 46, 41};
// GetEepromVersionAlt2: I350 and I210.
constexpr VersionWords kVersionWordsAlt2 = {66, 67, 5};

// ---- MAC addresses ----

// A MAC address is three consecutive NVM words; the entries of one MAC area
// (LAN pointer chain, E-series MAC module) lie four words apart.
constexpr uint32_t kMacWords = 3;
constexpr uint32_t kMacEntryStride = 4;

// X710 class (and the I350 cards read through it): word 72 holds the LAN
// pointer p; word p + 24 holds w; port i's address is at p + 24 + w + 1 + 4i.
constexpr uint16_t kLanPointerWord = 72;
constexpr uint16_t kLanPointerBias = 24;

// X540: two addresses at words 610 and 618; bit 3 of word 580 set puts the
// one at 618 first.
constexpr uint16_t kX540SelectorWord = 580;
constexpr uint16_t kX540SelectorBit = 3;
constexpr uint16_t kX540MacWordA = 610;
constexpr uint16_t kX540MacWordB = 618;

// I350: one address per port at fixed words.
constexpr uint32_t kI350MacPorts = 4;
constexpr uint16_t kI350MacWords[kI350MacPorts] = {0, 128, 192, 256};

// X550: words 9 and 10 point one word before the two addresses; bit 15 of
// word 1 set puts the one behind word 10 first.
constexpr uint16_t kX550SelectorWord = 1;
constexpr uint16_t kX550SelectorBit = 15;
constexpr uint16_t kX550MacPointerA = 9;
constexpr uint16_t kX550MacPointerB = 10;

// 82599 and X520-2: two addresses at words 432 and 440; bit 3 of word 402
// set puts the one at 440 first.
constexpr uint16_t k82599SelectorWord = 402;
constexpr uint16_t k82599SelectorBit = 3;
constexpr uint16_t k82599MacWordA = 432;
constexpr uint16_t k82599MacWordB = 440;

// I210: its one address at word 0.
constexpr uint16_t kI210MacWord = 0;

// ---- VPD area ----

// X550: word 47 holds the word offset of the VPD area.
constexpr uint16_t kX550VpdPointerWord = 47;

// E810, E830, E610: word 64 names the start of the module area, which is
// read as one run of 12032 words; module 0x10F holds the MAC area, module
// 0x2F the VPD area. Once one of them is found the walk looks at no more than
// 50 modules in all.
constexpr uint16_t kModuleAreaPointerWord = 64;
constexpr uint32_t kModuleAreaWords = 12032;
constexpr uint16_t kModuleTypeMacArea = 0x10F;
constexpr uint16_t kModuleTypeVpdArea = 0x2F;
constexpr uint32_t kModuleWalkLimit = 50;
// The area's first word holds its length; each module opens with its type
// word and its length word, then its data.
constexpr uint32_t kModuleAreaLengthWords = 1;
constexpr uint32_t kModuleHeaderWords = 2;

// X710 class: word 8 holds an offset; the VPD-enable word lies 0xE7 words
// beyond it.
constexpr uint16_t kVpdCapPointerWord = 8;
constexpr uint16_t kVpdCapPointerBias = 0xE7;

// A VPD area or a VPD-enable word that a pointer word or the module chain
// places may lie no lower than this word: below it lie the NVM's control
// words and its checksum word (0x3F).
constexpr uint32_t kLowestVpdArea = 0x40;

#endif  // QUILLAR_NIC_FAMILY_LAYOUT_H
