// The VPD record: building it from the imported texts, the EEPROM version
// text and the ports' MAC addresses, its RV checksum, and saving it as a
// binary image file.
#ifndef QUILLAR_VPD_VPD_RECORD_H
#define QUILLAR_VPD_VPD_RECORD_H

#include <stdint.h>

#include "vpd/vpd_types.h"

// Fills the whole record (whatever it held before) from the first 15 bytes
// of the version text, the LAN count, the texts and the MAC slots, and sets
// its RV checksum.
void BuildVpdStructure(VpdImage *record, const EepromVersionText *version, uint16_t lanCount,
                       const VpdTextFields *texts, const MacAddressList *macs);

// The RV checksum byte: the negated sum of bytes 0 to 186. The builder calls
// it while bytes 184 to 186 are still zero. Does not store the byte.
uint8_t VpdChecksum(const VpdImage *record);

// Writes text (ending at a zero byte or after width characters) into a field
// of width bytes and fills the rest of the field with spaces. Writes no
// terminating zero and reads no more than width characters of text.
void CopyPadded(const char *text, uint8_t *field, int32_t width);

// Writes the record's 195 bytes unchanged into the named file, replacing
// it. Returns whether the file was created and all 195 bytes reached it.
bool SaveVpdBinary(const VpdImage *record, const char *fileName);

#endif  // QUILLAR_VPD_VPD_RECORD_H
