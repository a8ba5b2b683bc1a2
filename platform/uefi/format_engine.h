// The runtime's printf engine: turns a format and its arguments into bytes
// and hands them to a sink in runs. It touches no firmware, so the host tests
// compile it next to the system's C library and compare the two.
#ifndef QUILLAR_PLATFORM_UEFI_FORMAT_ENGINE_H
#define QUILLAR_PLATFORM_UEFI_FORMAT_ENGINE_H

#include <stdarg.h>
#include <stddef.h>

namespace quillar_rt {

// Receives `count` bytes of formatted output (not zero-terminated).
typedef void (*FormatSink)(void *context, const char *bytes, size_t count);

// Formats as C's vprintf does for the conversions %s %c %d %i %u %x %X %p %%,
// the flags '-', '0', '#', ' ', '+', a width and a precision (digits or '*')
// and the length modifiers h, hh, l, ll, z. A null %s prints "(null)". An
// unknown conversion is copied to the output as it stands. Returns the number
// of bytes produced.
int FormatV(FormatSink sink, void *context, const char *format, va_list args);

// vsnprintf over FormatV: writes at most size - 1 bytes and a terminating
// zero (nothing when size is 0); returns the full length of the output.
int FormatToBuffer(char *buffer, size_t size, const char *format, va_list args);

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_FORMAT_ENGINE_H
