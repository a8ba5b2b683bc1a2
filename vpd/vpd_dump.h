// The VPD information file: the text form of a VPD record that the dump
// writes and the import reads back, its file names, and typing a text file
// on the console.
#ifndef QUILLAR_VPD_VPD_DUMP_H
#define QUILLAR_VPD_VPD_DUMP_H

#include "vpd/vpd_types.h"

// Writes the record (current layout) as a VPD information file; prints
// "VPD.\n". A record with another identifier gives the blank form. Returns
// whether the file could be created and every line of it written.
bool DumpVpd(const VpdImage *record, const char *fileName);

// The same for a record in the old layout (16-byte part number); prints
// "OldVPD.\n".
bool DumpOldVpd(const VpdImage *record, const char *fileName);

// "VPDInfo.txt" and "VPDInfo2.txt", each in a static buffer of its own that
// the next call of the same function rewrites with the same text.
const char *VpdInfoFileName(void);
const char *VpdInfo2FileName(void);

// Prints the named text file on the console; a missing file prints nothing.
void TypeFile(const char *fileName);

#endif  // QUILLAR_VPD_VPD_DUMP_H
