// The sscanf engine: walks format and input together; a conversion that
// cannot match stops the scan with what has been stored so far.
#include "platform/uefi/scan_engine.h"


#include <stddef.h>

#include "platform/uefi/length_modifier.h"
#include "platform/uefi/number_parse.h"

namespace quillar_rt {
namespace {

// What became of one conversion: it matched, the input had ended, or the
// input did not fit the conversion.
enum ScanResult { kMatched, kInputEnd, kMismatch };

struct ConversionSpec {
  bool suppress = false;
  int width = 0;  // 0: no limit
  LengthModifier length = kLengthNone;
  char conversion = 0;
};

struct ScanState {
  const char *input;
  size_t consumed;
  va_list *args;

  char Peek() const { return input[consumed]; }
  void SkipSpace() {
    while (IsSpace(input[consumed])) {
      ++consumed;
    }
  }
};

// Parses sign, base prefix and digits at the start of `field`; returns the
// bytes used, 0 when there is no digit.
size_t ParseIntegerField(const char *field, int base, unsigned long long *value) {
  const ParsedNumber number = ParseNumber(field, base);
  if (number.end == field) {
    return 0;
  }
  *value = number.negative ? 0ULL - number.magnitude : number.magnitude;
  return static_cast<size_t>(number.end - field);
}

void StoreInteger(LengthModifier length, unsigned long long value, va_list *args) {
  switch (length) {
    case kLengthChar:
      *va_arg(*args, char *) = static_cast<char>(value);
      return;
    case kLengthShort:
      *va_arg(*args, short *) = static_cast<short>(value);
      return;
    case kLengthLong:
      *va_arg(*args, long *) = static_cast<long>(value);
      return;
    case kLengthLongLong:
      *va_arg(*args, long long *) = static_cast<long long>(value);
      return;
    case kLengthSize:
      *va_arg(*args, size_t *) = static_cast<size_t>(value);
      return;
    case kLengthNone:
      break;
  }
  *va_arg(*args, int *) = static_cast<int>(value);
}

// An integer of at most `width` bytes in the given base (0: from the prefix).
// The field is copied to a small buffer first so that the width limits what
// the parser sees.
ScanResult ScanInteger(ScanState *state, const ConversionSpec &spec, int base) {
  state->SkipSpace();
  if (state->Peek() == 0) {
    return kInputEnd;
  }
  char field[64];
  size_t limit = sizeof(field) - 1;
  if (spec.width > 0 && static_cast<size_t>(spec.width) < limit) {
    limit = static_cast<size_t>(spec.width);
  }
  size_t n = 0;
  while (n < limit && state->input[state->consumed + n] != 0 &&
         !IsSpace(state->input[state->consumed + n])) {
    field[n] = state->input[state->consumed + n];
    ++n;
  }
  field[n] = 0;
  unsigned long long value = 0;
  size_t used = ParseIntegerField(field, base, &value);
  if (used == 0) {
    return kMismatch;
  }
  state->consumed += used;
  if (!spec.suppress) {
    StoreInteger(spec.length, value, state->args);
  }
  return kMatched;
}

// %s: a run of non-white-space bytes, zero-terminated.
ScanResult ScanString(ScanState *state, const ConversionSpec &spec) {
  state->SkipSpace();
  if (state->Peek() == 0) {
    return kInputEnd;
  }
  char *to = spec.suppress ? nullptr : va_arg(*state->args, char *);
  int n = 0;
  while (state->Peek() != 0 && !IsSpace(state->Peek()) && (spec.width == 0 || n < spec.width)) {
    if (to != nullptr) {
      to[n] = state->Peek();
    }
    ++n;
    ++state->consumed;
  }
  if (to != nullptr) {
    to[n] = 0;
  }
  return kMatched;
}

// %c: exactly `width` bytes (1 by default), white space included, no zero.
ScanResult ScanChars(ScanState *state, const ConversionSpec &spec) {
  int count = spec.width > 0 ? spec.width : 1;
  if (state->Peek() == 0) {
    return kInputEnd;
  }
  char *to = spec.suppress ? nullptr : va_arg(*state->args, char *);
  int n = 0;
  while (n < count && state->Peek() != 0) {
    if (to != nullptr) {
      to[n] = state->Peek();
    }
    ++n;
    ++state->consumed;
  }
  return n == count ? kMatched : kInputEnd;
}

// A scanset of %[...]: 256 membership flags. Returns the byte after the
// closing ']', or null when the format has none.
const char *ParseScanset(const char *p, bool member[256]) {
  bool negate = false;
  if (*p == '^') {
    negate = true;
    ++p;
  }
  for (int i = 0; i < 256; ++i) {
    member[i] = false;
  }
  // A ']' right after '[' or '[^' is a member, not the end.
  if (*p == ']') {
    member[static_cast<unsigned char>(']')] = true;
    ++p;
  }
  while (*p != 0 && *p != ']') {
    unsigned char first = static_cast<unsigned char>(*p);
    if (p[1] == '-' && p[2] != 0 && p[2] != ']' && static_cast<unsigned char>(p[2]) >= first) {
      for (int c = first; c <= static_cast<unsigned char>(p[2]); ++c) {
        member[c] = true;
      }
      p += 3;
    } else {
      member[first] = true;
      ++p;
    }
  }
  if (*p != ']') {
    return nullptr;
  }
  if (negate) {
    for (int i = 0; i < 256; ++i) {
      member[i] = !member[i];
    }
  }
  member[0] = false;
  return p + 1;
}

// %[...]: a non-empty run of members, zero-terminated.
ScanResult ScanSet(ScanState *state, const ConversionSpec &spec, const bool member[256]) {
  if (state->Peek() == 0) {
    return kInputEnd;
  }
  char *to = spec.suppress ? nullptr : va_arg(*state->args, char *);
  int n = 0;
  while (member[static_cast<unsigned char>(state->Peek())] && (spec.width == 0 || n < spec.width)) {
    if (to != nullptr) {
      to[n] = state->Peek();
    }
    ++n;
    ++state->consumed;
  }
  if (n == 0) {
    return kMismatch;
  }
  if (to != nullptr) {
    to[n] = 0;
  }
  return kMatched;
}

// Reads '*', width and length after '%'; returns the conversion character's
// position.
const char *ParseSpec(const char *p, ConversionSpec *spec) {
  if (*p == '*') {
    spec->suppress = true;
    ++p;
  }
  while (*p >= '0' && *p <= '9') {
    spec->width = spec->width * 10 + (*p - '0');
    ++p;
  }
  p = ReadLengthModifier(p, &spec->length);
  spec->conversion = *p;
  return p;
}

}  // namespace

int ScanV(const char *input, const char *format, va_list args) {
  va_list list;
  va_copy(list, args);
  ScanState state{input, 0, &list};
  int stored = 0;
  ScanResult result = kMatched;
  const char *p = format;
  while (*p != 0 && result == kMatched) {
    if (IsSpace(*p)) {
      state.SkipSpace();
      ++p;
      continue;
    }
    if (*p != '%') {
      if (state.Peek() == 0) {
        result = kInputEnd;
      } else if (state.Peek() != *p) {
        result = kMismatch;
      } else {
        ++state.consumed;
        ++p;
      }
      continue;
    }
    ConversionSpec spec;
    p = ParseSpec(p + 1, &spec);
    bool member[256];
    switch (spec.conversion) {
      case '%':
        state.SkipSpace();
        if (state.Peek() == 0) {
          result = kInputEnd;
        } else if (state.Peek() != '%') {
          result = kMismatch;
        } else {
          ++state.consumed;
        }
        ++p;
        continue;
      case 'n':
        if (!spec.suppress) {
          *va_arg(list, int *) = static_cast<int>(state.consumed);
        }
        ++p;
        continue;
      case 'd':
        result = ScanInteger(&state, spec, 10);
        break;
      case 'i':
        result = ScanInteger(&state, spec, 0);
        break;
      case 'u':
        result = ScanInteger(&state, spec, 10);
        break;
      case 'x':
      case 'X':
        result = ScanInteger(&state, spec, 16);
        break;
      case 's':
        result = ScanString(&state, spec);
        break;
      case 'c':
        result = ScanChars(&state, spec);
        break;
      case '[': {
        const char *next = ParseScanset(p + 1, member);
        if (next == nullptr) {
          result = kMismatch;
          continue;
        }
        result = ScanSet(&state, spec, member);
        p = next - 1;
        break;
      }
      default:
        // Unknown or missing conversion: stop as on a mismatch.
        result = kMismatch;
        continue;
    }
    if (result == kMatched && !spec.suppress) {
      ++stored;
    }
    ++p;
  }
  va_end(list);
  // Running out of input with nothing stored is EOF, as the host C library
  // has it (also after a suppressed conversion).
  if (result == kInputEnd && stored == 0) {
    return -1;
  }
  return stored;
}

}  // namespace quillar_rt
