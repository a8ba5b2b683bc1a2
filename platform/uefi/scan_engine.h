// The runtime's sscanf engine, free of firmware so that the host tests can
// compare it with the system's C library.
#ifndef QUILLAR_PLATFORM_UEFI_SCAN_ENGINE_H
#define QUILLAR_PLATFORM_UEFI_SCAN_ENGINE_H

#include <stdarg.h>

namespace quillar_rt {

// Scans `input` as C's vsscanf does for %d %i %u %x %X %s %c %[...] (with ^,
// a leading ] and ranges) %n and %%, field widths, '*' suppression and the
// length modifiers hh, h, l, ll, z. White space in the format matches any run
// of white space. Returns the number of fields stored, or -1 (EOF) when the
// input ends before anything was stored.
int ScanV(const char *input, const char *format, va_list args);

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_SCAN_ENGINE_H
