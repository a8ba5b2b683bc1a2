// The length modifiers of the printf and scanf conversions (hh, h, l, ll, z),
// read the same way by both engines.
#ifndef QUILLAR_PLATFORM_UEFI_LENGTH_MODIFIER_H
#define QUILLAR_PLATFORM_UEFI_LENGTH_MODIFIER_H

namespace quillar_rt {

enum LengthModifier { kLengthNone, kLengthChar, kLengthShort, kLengthLong, kLengthLongLong,
                      kLengthSize };

// Reads a length modifier at p, if there is one, into *length; returns the
// position after it.
inline const char *ReadLengthModifier(const char *p, LengthModifier *length) {
  if (*p == 'h') {
    ++p;
    *length = kLengthShort;
    if (*p == 'h') {
      ++p;
      *length = kLengthChar;
    }
  } else if (*p == 'l') {
    ++p;
    *length = kLengthLong;
    if (*p == 'l') {
      ++p;
      *length = kLengthLongLong;
    }
  } else if (*p == 'z') {
    ++p;
    *length = kLengthSize;
  }
  return p;
}

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_LENGTH_MODIFIER_H
