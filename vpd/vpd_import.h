// Reading a VPD information file back: the part number, PCB version and
// serial number, and the MAC addresses of LAN1 to LAN4.
#ifndef QUILLAR_VPD_VPD_IMPORT_H
#define QUILLAR_VPD_VPD_IMPORT_H

#include <stdint.h>

#include "vpd/vpd_types.h"

// Takes the "Tag: PN", "Tag: V1" and "Tag: SN" values of the file into
// texts (each only when its line is there). True when a line of the file
// holds the adapter identifier; false, with a message, otherwise (values
// taken stay taken) or when the file cannot be opened (nothing changed).
bool ImportVpdInfo(const char *fileName, VpdTextFields *texts);

// Takes the "Tag: V2" to "Tag: V5" values of the file into slots 1 to 4 of
// macs; a word that the file does not give keeps its value. Result and
// messages as for ImportVpdInfo. When slotsGiven is given, bit i of it tells
// whether the file set all three words of slot i + 1.
bool ImportVpdMacs(const char *fileName, MacAddressList *macs, uint8_t *slotsGiven = nullptr);

#endif  // QUILLAR_VPD_VPD_IMPORT_H
