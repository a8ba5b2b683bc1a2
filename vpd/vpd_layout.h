// Byte positions inside a VpdImage: the current layout that the builder
// makes, and the old layout (16-byte part number) that adapters may still
// hold and that the dump can print. The builder and both dumps take their
// offsets from here only.
#ifndef QUILLAR_VPD_VPD_LAYOUT_H
#define QUILLAR_VPD_VPD_LAYOUT_H

#include <stdint.h>

#include "vpd/vpd_types.h"

// PCI VPD resource tags.
#define VPD_TAG_ID_STRING 0x82  // large resource: identifier string
#define VPD_TAG_READ_ONLY 0x90  // large resource: VPD-R
#define VPD_TAG_READ_WRITE 0x91 // large resource: VPD-W
#define VPD_TAG_END 0x78        // small resource: end tag

// ---- Current layout -------------------------------------------------------

// Identifier-string resource.
#define VPD_ID_TAG 0
#define VPD_ID_LENGTH 1  // 16-bit little-endian
#define VPD_ID_TEXT 3    // VPD_ID_STRING_LENGTH bytes

// The two characters of every keyword.
#define VPD_KEYWORD_SIZE 2

// Read-only resource and its keyword fields. Each field is a two-byte
// keyword, one length byte, then the data; *_KEYWORD is the keyword's first
// byte, *_DATA the data's first byte (the PN field's length byte, which tells
// the layouts apart, is VPD_PN_LENGTH).
#define VPD_RO_TAG 29
#define VPD_RO_LENGTH 30  // 16-bit little-endian
#define VPD_RO_SIZE 153   // bytes 32 to 184

#define VPD_PN_KEYWORD 32
#define VPD_PN_LENGTH 34  // 32 here; 16 marks the old layout
#define VPD_PN_DATA 35
#define VPD_PN_SIZE 32

#define VPD_V0_KEYWORD 67
#define VPD_V0_DATA 70
#define VPD_V0_SIZE 15

#define VPD_V1_KEYWORD 85
#define VPD_V1_DATA 88
#define VPD_V1_SIZE 6

#define VPD_SN_KEYWORD 94
#define VPD_SN_DATA 97
#define VPD_SN_SIZE 20

#define VPD_VA_KEYWORD 117
#define VPD_VA_DATA 120
#define VPD_VA_SIZE 1

// MAC address fields V2 to V5 (LAN1 to LAN4); the data of each follows its
// keyword and length byte.
#define VPD_V2_KEYWORD 121
#define VPD_V3_KEYWORD 136
#define VPD_V4_KEYWORD 151
#define VPD_V5_KEYWORD 166
#define VPD_KEYWORD_HEADER 3  // keyword and length byte before the data
#define VPD_MAC_SIZE 12

#define VPD_RV_KEYWORD 181
#define VPD_RV_DATA 184  // the checksum byte
#define VPD_RV_SIZE 1

// Read-write resource with its one keyword field, then the end tag.
#define VPD_RW_TAG 185
#define VPD_RW_LENGTH 186  // 16-bit little-endian
#define VPD_RW_SIZE 5      // bytes 188 to 192
#define VPD_VB_KEYWORD 188
#define VPD_VB_SIZE 2  // its type and identifier bytes
#define VPD_VB_TYPE 191
#define VPD_VB_ID 192
#define VPD_END_TAG 193
#define VPD_LAST_BYTE 194  // not part of any NVM word

// The checksum covers this many bytes from the start (the builder computes
// it while byte 184 onwards is still zero).
#define VPD_CHECKSUM_SPAN 187

// The PN length byte value of the old layout.
#define VPD_OLD_LAYOUT_PN_SIZE 16

// ---- What the dump reads, per layout --------------------------------------

// One keyword field as the dump reads it: where its two keyword bytes and
// its data start, and how many data bytes it has.
typedef struct {
  int32_t Keyword;
  int32_t Data;
  int32_t Size;
} VpdFieldPosition;

// The fields of one layout that the text dump prints.
typedef struct {
  VpdFieldPosition PartNumber;
  VpdFieldPosition EepromVersion;
  VpdFieldPosition PcbVersion;
  VpdFieldPosition SerialNumber;
  VpdFieldPosition LanCount;
  VpdFieldPosition Mac[MAC_SLOTS];
  int32_t SlotKeyword;  // VB keyword
  int32_t SlotType;     // VB data byte 1
  int32_t SlotId;       // VB data byte 2
} VpdDumpLayout;

constexpr VpdDumpLayout kVpdCurrentLayout = {
    {VPD_PN_KEYWORD, VPD_PN_DATA, VPD_PN_SIZE},
    {VPD_V0_KEYWORD, VPD_V0_DATA, VPD_V0_SIZE},
    {VPD_V1_KEYWORD, VPD_V1_DATA, VPD_V1_SIZE},
    {VPD_SN_KEYWORD, VPD_SN_DATA, VPD_SN_SIZE},
    {VPD_VA_KEYWORD, VPD_VA_DATA, VPD_VA_SIZE},
    {{VPD_V2_KEYWORD, VPD_V2_KEYWORD + VPD_KEYWORD_HEADER, VPD_MAC_SIZE},
     {VPD_V3_KEYWORD, VPD_V3_KEYWORD + VPD_KEYWORD_HEADER, VPD_MAC_SIZE},
     {VPD_V4_KEYWORD, VPD_V4_KEYWORD + VPD_KEYWORD_HEADER, VPD_MAC_SIZE},
     {VPD_V5_KEYWORD, VPD_V5_KEYWORD + VPD_KEYWORD_HEADER, VPD_MAC_SIZE}},
    VPD_VB_KEYWORD,
    VPD_VB_TYPE,
    VPD_VB_ID,
};

// The old layout: a 16-byte part number, so every field after it lies 16
// bytes earlier than in the current layout.
constexpr VpdDumpLayout kVpdOldLayout = {
    {32, 35, 16},
    {51, 54, 15},
    {69, 72, 6},
    {78, 81, 20},
    {101, 104, 1},
    {{105, 108, 12},
     {120, 123, 12},
     {135, 138, 12},
     {150, 153, 12}},
    172,
    175,
    176,
};

#endif  // QUILLAR_VPD_VPD_LAYOUT_H
