// The printf engine: one pass over the format, each conversion parsed into a
// spec and then produced as prefix, zero padding, digits and space padding.
#include "platform/uefi/format_engine.h"


#include <stdint.h>

#include "platform/uefi/length_modifier.h"

namespace quillar_rt {
namespace {

// The defaults describe a bare conversion, and FormatV starts a fresh spec for each '%'.
struct ConversionSpec {
  bool leftAlign = false;
  bool zeroPad = false;
  bool alternate = false;
  bool spaceSign = false;
  bool plusSign = false;
  int width = 0;
  int precision = -1;  // -1: none given
  LengthModifier length = kLengthNone;
  char conversion = 0;
};

// Counts what it passes on, so that FormatV can report the full length.
struct Output {
  FormatSink sink;
  void *context;
  // Counts every byte handed to the sink, including bytes the sink drops, which gives vsnprintf's
  // full length.
  int produced;

  void Put(const char *bytes, size_t count) {
    // The sink never receives an empty run.
    if (count == 0) {
      return;
    }
    sink(context, bytes, count);
    produced += static_cast<int>(count);
  }

  // Puts padding in chunks no longer than the constant strings. runLength is taken from kSpaces,
  // so kZeros must be at least as long. A count of zero or less puts nothing.
  void Repeat(char c, int count) {
    static const char kSpaces[] = "                                ";
    static const char kZeros[] = "00000000000000000000000000000000";
    const char *run = (c == '0') ? kZeros : kSpaces;
    const int runLength = static_cast<int>(sizeof(kSpaces) - 1);
    while (count > 0) {
      int part = count < runLength ? count : runLength;
      Put(run, static_cast<size_t>(part));
      count -= part;
    }
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A negative limit means no limit. Otherwise at most limit bytes are read, so %.3s never looks
// past the third byte.
size_t BoundedLength(const char *text, int limit) {
  size_t length = 0;
  while ((limit < 0 || length < static_cast<size_t>(limit)) && text[length] != 0) {
    ++length;
  }
  return length;
}

// Reads flags, width, precision and length; returns the byte after the conversion,
// or null when the format ends inside it.
const char *ParseSpec(const char *p, ConversionSpec *spec, va_list *args) {
  // Flags may come in any order and may repeat.
  for (;; ++p) {
    if (*p == '-') {
      spec->leftAlign = true;
    } else if (*p == '0') {
      spec->zeroPad = true;
    } else if (*p == '#') {
      spec->alternate = true;
    } else if (*p == ' ') {
      spec->spaceSign = true;
    } else if (*p == '+') {
      spec->plusSign = true;
    } else {
      break;
    }
  }
  // A negative '*' width acts as the '-' flag with its absolute value, so %*d with -6 left-aligns
  // in 6 columns.
  if (*p == '*') {
    int width = va_arg(*args, int);
    if (width < 0) {
      spec->leftAlign = true;
      width = -width;
    }
    spec->width = width;
    ++p;
  } else {
    while (IsDigit(*p)) {
      spec->width = spec->width * 10 + (*p - '0');
      ++p;
    }
  }
  // A bare '.' means precision 0, and a negative '*' precision counts as none given.
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      int precision = va_arg(*args, int);
      spec->precision = precision < 0 ? -1 : precision;
      ++p;
    } else {
      spec->precision = 0;
      while (IsDigit(*p)) {
        spec->precision = spec->precision * 10 + (*p - '0');
        ++p;
      }
    }
  }
  p = ReadLengthModifier(p, &spec->length);
  // A format that ends after the flags, width or length has no conversion letter.
  if (*p == 0) {
    return nullptr;
  }
  spec->conversion = *p;
  return p + 1;
}

// hh and h arguments arrive promoted to int and are narrowed here, so %hhd of 300 prints 44.
long long SignedArgument(const ConversionSpec &spec, va_list *args) {
  switch (spec.length) {
    case kLengthChar:
      return static_cast<signed char>(va_arg(*args, int));
    case kLengthShort:
      return static_cast<short>(va_arg(*args, int));
    case kLengthLong:
      return va_arg(*args, long);
    case kLengthLongLong:
      return va_arg(*args, long long);
    case kLengthSize:
      return static_cast<long long>(va_arg(*args, size_t));
    case kLengthNone:
      break;
  }
  return va_arg(*args, int);
}

// Works as SignedArgument does, but without a sign, so %hhu of 261 prints 5.
unsigned long long UnsignedArgument(const ConversionSpec &spec, va_list *args) {
  switch (spec.length) {
    case kLengthChar:
      return static_cast<unsigned char>(va_arg(*args, unsigned int));
    case kLengthShort:
      return static_cast<unsigned short>(va_arg(*args, unsigned int));
    case kLengthLong:
      return va_arg(*args, unsigned long);
    case kLengthLongLong:
      return va_arg(*args, unsigned long long);
    case kLengthSize:
      return va_arg(*args, size_t);
    case kLengthNone:
      break;
  }
  return va_arg(*args, unsigned int);
}

// Lays out one field: prefix (sign or 0x), body, padded to the width either
// with spaces (left or right) or with zeros between prefix and body.
void EmitField(Output *out, const ConversionSpec &spec, const char *prefix, size_t prefixLength,
               int leadingZeros, const char *body, size_t bodyLength, bool zeroPadAllowed) {
  // Width 8 with prefix "-" and body "42" leaves a padding of 5. Space padding gives "     -42"
  // and zero padding gives "-0000042". The '-' flag wins over '0'.
  int length = static_cast<int>(prefixLength + bodyLength) + leadingZeros;
  int padding = spec.width > length ? spec.width - length : 0;
  if (!spec.leftAlign && !(spec.zeroPad && zeroPadAllowed)) {
    out->Repeat(' ', padding);
  }
  out->Put(prefix, prefixLength);
  if (!spec.leftAlign && spec.zeroPad && zeroPadAllowed) {
    out->Repeat('0', padding);
  }
  out->Repeat('0', leadingZeros);
  out->Put(body, bodyLength);
  if (spec.leftAlign) {
    out->Repeat(' ', padding);
  }
}

void EmitInteger(Output *out, const ConversionSpec &spec, unsigned long long magnitude,
                 bool negative, unsigned base, bool upper, bool hexPrefix) {
  // Digits are written from the end of the array backwards, least significant first, so the body
  // is the last count bytes.
  char digits[24];
  size_t count = 0;
  const char *alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Precision 0 with the value 0 gives no digits at all.
  if (!(magnitude == 0 && spec.precision == 0)) {
    do {
      digits[sizeof(digits) - 1 - count] = alphabet[magnitude % base];
      magnitude /= base;
      ++count;
    } while (magnitude != 0);
  }
  char prefix[2];
  size_t prefixLength = 0;
  if (negative) {
    prefix[prefixLength++] = '-';
  } else if (spec.plusSign && base == 10 && spec.conversion != 'u') {
    prefix[prefixLength++] = '+';
  } else if (spec.spaceSign && base == 10 && spec.conversion != 'u') {
    prefix[prefixLength++] = ' ';
  } else if (hexPrefix) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }
  // Precision sets a minimum digit count: %.5d of 42 gets 3 leading zeros and prints "00042".
  int leadingZeros = spec.precision > static_cast<int>(count)
                         ? spec.precision - static_cast<int>(count)
                         : 0;
  // The '0' flag is ignored when a precision is given.
  EmitField(out, spec, prefix, prefixLength, leadingZeros, digits + sizeof(digits) - count,
            count, spec.precision < 0);
}

void EmitConversion(Output *out, const ConversionSpec &spec, va_list *args) {
  switch (spec.conversion) {
    case 'd':
    case 'i': {
      long long value = SignedArgument(spec, args);
      // Negating in unsigned arithmetic gives a magnitude even for the most negative value, which
      // has no positive long long.
      unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                               : static_cast<unsigned long long>(value);
      EmitInteger(out, spec, magnitude, value < 0, 10, false, false);
      return;
    }
    case 'u':
      EmitInteger(out, spec, UnsignedArgument(spec, args), false, 10, false, false);
      return;
    case 'x':
    case 'X': {
      unsigned long long value = UnsignedArgument(spec, args);
      // '#' adds 0x only to a non-zero value, as C has it.
      EmitInteger(out, spec, value, false, 16, spec.conversion == 'X',
                  spec.alternate && value != 0);
      return;
    }
    case 'p': {
      // A null pointer prints "(nil)" padded with spaces. Any other pointer prints in lower-case
      // hex with 0x.
      void *pointer = va_arg(*args, void *);
      if (pointer == nullptr) {
        static const char kNil[] = "(nil)";
        EmitField(out, spec, "", 0, 0, kNil, sizeof(kNil) - 1, false);
        return;
      }
      EmitInteger(out, spec, reinterpret_cast<uintptr_t>(pointer), false, 16, false, true);
      return;
    }
    case 'c': {
      char c = static_cast<char>(va_arg(*args, int));
      // The '0' flag never pads %c or %s; they are padded with spaces only.
      EmitField(out, spec, "", 0, 0, &c, 1, false);
      return;
    }
    case 's': {
      const char *text = va_arg(*args, const char *);
      if (text == nullptr) {
        text = "(null)";
      }
      // The precision caps the number of bytes printed from the string.
      EmitField(out, spec, "", 0, 0, text, BoundedLength(text, spec.precision), false);
      return;
    }
    // FormatV calls this only for conversions that IsKnownConversion accepts.
    default:
      return;
  }
}

// Must list exactly the letters that EmitConversion handles.
bool IsKnownConversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'p' || c == 'c' ||
         c == 's';
}

struct BufferTarget {
  char *buffer;
  size_t size;
  size_t used;
};

// Keeps one byte for the terminator and drops the rest. With size 5 and "hello world", it stores
// "hell" while FormatV still returns 11.
void BufferSink(void *context, const char *bytes, size_t count) {
  BufferTarget *target = static_cast<BufferTarget *>(context);
  for (size_t i = 0; i < count; ++i) {
    if (target->used + 1 < target->size) {
      target->buffer[target->used++] = bytes[i];
    }
  }
}

}  // namespace

int FormatV(FormatSink sink, void *context, const char *format, va_list args) {
  Output out{sink, context, 0};
  va_list list;
  // The helpers take this copy by pointer, so every va_arg, including those for '*', advances the
  // one list in format order. The caller's list is left as it was.
  va_copy(list, args);
  const char *p = format;
  while (*p != 0) {
    const char *literal = p;
    // Literal text goes out in one run up to the next '%' or the end.
    while (*p != 0 && *p != '%') {
      ++p;
    }
    out.Put(literal, static_cast<size_t>(p - literal));
    if (*p == 0) {
      break;
    }
    const char *start = p;
    ++p;
    // "%%" puts a single '%'.
    if (*p == '%') {
      out.Put("%", 1);
      ++p;
      continue;
    }
    ConversionSpec spec;
    const char *next = ParseSpec(p, &spec, &list);
    if (next == nullptr) {
      // The format ends inside a conversion: copy what is there.
      out.Put(start, BoundedLength(start, -1));
      break;
    }
    // An unknown conversion is copied from '%' through its letter. Any '*' arguments it named have
    // already been taken.
    if (!IsKnownConversion(spec.conversion)) {
      out.Put(start, static_cast<size_t>(next - start));
    } else {
      EmitConversion(&out, spec, &list);
    }
    p = next;
  }
  va_end(list);
  return out.produced;
}

int FormatToBuffer(char *buffer, size_t size, const char *format, va_list args) {
  BufferTarget target{buffer, size, 0};
  int length = FormatV(BufferSink, &target, format, args);
  if (size > 0) {
    // used never exceeds size - 1, so the terminator stays inside the buffer.
    buffer[target.used] = 0;
  }
  return length;
}

}  // namespace quillar_rt
