// Formatting into buffers, scanning and number parsing: the C entry points
// over the runtime's format, scan and number engines.
#include "platform/uefi/format_engine.h"
#include "platform/uefi/number_parse.h"
#include "platform/uefi/runtime_names.h"
#include "platform/uefi/scan_engine.h"

extern "C" {

int QRT_NAME(vsnprintf)(char *buffer, size_t size, const char *format, va_list args) {
  return quillar_rt::FormatToBuffer(buffer, size, format, args);
}

int QRT_NAME(snprintf)(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int length = quillar_rt::FormatToBuffer(buffer, size, format, args);
  va_end(args);
  return length;
}

// sprintf has no size; the caller vouches for the buffer, as in C.
int QRT_NAME(sprintf)(char *buffer, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int length = quillar_rt::FormatToBuffer(buffer, ~static_cast<size_t>(0) >> 1, format, args);
  va_end(args);
  return length;
}

int QRT_NAME(sscanf)(const char *buffer, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int stored = quillar_rt::ScanV(buffer, format, args);
  va_end(args);
  return stored;
}

long QRT_NAME(strtol)(const char *text, char **end, int base) {
  return quillar_rt::ParseLong(text, end, base);
}

unsigned long QRT_NAME(strtoul)(const char *text, char **end, int base) {
  return quillar_rt::ParseUnsignedLong(text, end, base);
}

}  // extern "C"
