// strtol and strtoul of the runtime, kept free of firmware so that the host
// tests can compare them with the system's C library.
#ifndef QUILLAR_PLATFORM_UEFI_NUMBER_PARSE_H
#define QUILLAR_PLATFORM_UEFI_NUMBER_PARSE_H

namespace quillar_rt {

// C white space: space, \t, \n, \v, \f, \r.
bool IsSpace(char c);

// The value of c as a digit in bases up to 36, or -1.
int DigitValue(char c);

// An integer as strtol reads it: leading white space, an optional sign, for
// base 16 (or base 0) an optional 0x/0X prefix, then digits. The magnitude
// saturates at the largest unsigned long long; end is the first byte not
// used, or the start when there is no digit.
struct ParsedNumber {
  unsigned long long magnitude;
  bool negative;
  bool overflow;  // the digits did not fit in unsigned long long
  const char *end;
};
ParsedNumber ParseNumber(const char *text, int base);

// As C's strtol/strtoul: leading white space, an optional sign, for base 16
// (or base 0) an optional 0x/0X prefix, base 0 choosing 16, 8 or 10 from the
// prefix. A value out of range gives the type's limit; strtoul negates a
// negative value as C does. With no digits the result is 0 and *end is text.
long ParseLong(const char *text, char **end, int base);
unsigned long ParseUnsignedLong(const char *text, char **end, int base);

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_NUMBER_PARSE_H
