// The data that passes between the NVM readers, the importer and the VPD
// record builder: the record itself, the imported texts, the MAC addresses of
// the card's ports and the EEPROM version text.
#ifndef QUILLAR_VPD_VPD_TYPES_H
#define QUILLAR_VPD_VPD_TYPES_H

#include <stdint.h>

// Size of a VPD record in bytes, and the number of 16-bit NVM words of it
// that live in the controller's VPD area (the last byte is not stored).
#define VPD_IMAGE_SIZE 195
#define VPD_NVM_WORDS 97

// The identifier string of every record the tool builds, held in the record
// without a terminating zero.
#define VPD_ID_STRING "Corvantyne Network Adapter"
#define VPD_ID_STRING_LENGTH 26

// A VPD record in PCI VPD resource format; byte offsets are those of the
// record builder.
typedef struct {
  uint8_t Bytes[VPD_IMAGE_SIZE];
} VpdImage;

// Imported texts; each ends at its first zero byte or at the end of its field.
#define VPD_PART_NUMBER_SIZE 32
#define VPD_PCB_VERSION_SIZE 6
#define VPD_SERIAL_NUMBER_SIZE 20
typedef struct {
  char PartNumber[VPD_PART_NUMBER_SIZE];
  char PcbVersion[VPD_PCB_VERSION_SIZE];
  char SerialNumber[VPD_SERIAL_NUMBER_SIZE];
} VpdTextFields;

static_assert(sizeof(VpdTextFields) == 58, "VpdTextFields is 58 bytes");

// Up to four MAC addresses (slot 1 is Slots[0]), each three words in print
// order: the first word holds the first and second byte of the address, the
// earlier byte in the high half.
#define MAC_SLOTS 4
#define MAC_WORDS 3
typedef struct {
  uint16_t Slots[MAC_SLOTS][MAC_WORDS];
} MacAddressList;

// The EEPROM version text: 13 to 15 characters, zero-padded to 16 bytes.
#define EEPROM_VERSION_TEXT_SIZE 16
typedef struct {
  char Text[EEPROM_VERSION_TEXT_SIZE];
} EepromVersionText;

#endif  // QUILLAR_VPD_VPD_TYPES_H
