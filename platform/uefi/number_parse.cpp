// Integer parsing shared by strtol, strtoul and the scanf engine.
#include "platform/uefi/number_parse.h"

namespace quillar_rt {

ParsedNumber ParseNumber(const char *text, int base) {
  ParsedNumber result{0, false, false, text};
  // An invalid base gives 0 with end at text, the same as when there are no digits.
  if (base < 0 || base == 1 || base > 36) {
    return result;
  }
  const char *p = text;
  while (IsSpace(*p)) {
    ++p;
  }
  if (*p == '+' || *p == '-') {
    result.negative = (*p == '-');
    ++p;
  }
  // A 0x prefix counts only when a hex digit follows it; otherwise the 0 is
  // the number and the x is left over.
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      DigitValue(p[2]) >= 0 && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // With base 0, a leading 0 picks octal and is then read as a digit itself. "0x" without a hex
    // digit after it also lands here, giving 0 with end at the x.
    base = (p[0] == '0') ? 8 : 10;
  }
  const char *digits = p;
  const unsigned long long limit = ~0ULL;
  while (DigitValue(*p) >= 0 && DigitValue(*p) < base) {
    unsigned long long digit = static_cast<unsigned long long>(DigitValue(*p));
    // magnitude * base + digit exceeds the limit exactly when magnitude > (limit - digit) / base.
    // After an overflow the remaining digits are still consumed, so end lies past all of them.
    if (result.magnitude > (limit - digit) / static_cast<unsigned long long>(base)) {
      result.overflow = true;
      result.magnitude = limit;
    } else if (!result.overflow) {
      result.magnitude = result.magnitude * static_cast<unsigned long long>(base) + digit;
    }
    ++p;
  }
  // With no digits, end stays at text even after white space or a sign.
  if (p != digits) {
    result.end = p;
  }
  return result;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Letters count as 10 to 35 in either case, and callers reject values not below the base.
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'Z') {
    return c - 'A' + 10;
  }
  return -1;
}

long ParseLong(const char *text, char **end, int base) {
  ParsedNumber number = ParseNumber(text, base);
  if (end != nullptr) {
    *end = const_cast<char *>(number.end);
  }
  const unsigned long long maxPositive = static_cast<unsigned long long>(__LONG_MAX__);
  if (number.negative) {
    // A negative value may reach one more than __LONG_MAX__, which is the magnitude of the
    // minimum.
    if (number.overflow || number.magnitude > maxPositive + 1) {
      return -__LONG_MAX__ - 1;
    }
    return static_cast<long>(0ULL - number.magnitude);
  }
  if (number.overflow || number.magnitude > maxPositive) {
    return __LONG_MAX__;
  }
  return static_cast<long>(number.magnitude);
}

unsigned long ParseUnsignedLong(const char *text, char **end, int base) {
  ParsedNumber number = ParseNumber(text, base);
  if (end != nullptr) {
    *end = const_cast<char *>(number.end);
  }
  const unsigned long long maxValue = static_cast<unsigned long long>(~0UL);
  if (number.overflow || number.magnitude > maxValue) {
    return ~0UL;
  }
  unsigned long value = static_cast<unsigned long>(number.magnitude);
  // A negative value is negated modulo the type, so "-1" gives the largest unsigned long.
  return number.negative ? 0UL - value : value;
}

}  // namespace quillar_rt
