// The runtime's printf engine against the host C library, conversion by
// conversion, over tables of formats and values.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/uefi/runtime_names.h"

namespace {

// Runs one format with identical arguments through the runtime's snprintf and the host's, each
// into a 256-byte buffer, and compares both the returned length and the text. The format is
// streamed into each failure message, so the failing case is named.
template <typename... Args>
void ExpectSameAsHost(const char *format, Args... args) {
  char ours[256];
  char host[256];
  // The pack goes through C varargs, so default promotions apply to both calls alike; a char
  // argument, for instance, arrives as an int for %c.
  int ourLength = quillar_rt_snprintf(ours, sizeof(ours), format, args...);
  int hostLength = snprintf(host, sizeof(host), format, args...);
  EXPECT_EQ(ourLength, hostLength) << "format \"" << format << "\"";
  EXPECT_STREQ(ours, host) << "format \"" << format << "\"";
}

// Every format is crossed with every value. A trailing bar makes left-justified padding visible.
// Some cases follow C rules the runtime must copy: zero with "%.0d" or "%#.0x" prints nothing, a
// precision turns off the 0 flag in "%08.3d", and "+" or space have no effect on %u and %x.
TEST(UefiFormat, IntConversionsMatchTheHost) {
  const std::vector<const char *> formats = {
      "%d",    "%i",    "%u",     "%x",     "%X",    "%5d",   "%-5d|", "%05d",  "%+d",
      "% d",   "%+5d",  "%-+5d|", "%.3d",   "%8.3d", "%08.3d", "%-8.3x|", "%#x", "%#X",
      "%#04x", "%#06X", "%#8x",   "%-#8x|", "%.0d",  "%.0x",  "%#.0x", "%02X",  "%04X",
      "%hhd",  "%hd",   "%hx",    "%hhu",   "%hhX",  "%+u",   "% x"};
  // Negative values under unsigned or hh conversions are reinterpreted; 0x80 under "%hhd" is a
  // signed char and prints -128.
  const std::vector<int> values = {0,     1,      -1,      7,       42,      -42,   0x80,
                                   255,   256,    -256,    0xFFFF,  0x12345, INT_MAX, INT_MIN};
  for (const char *format : formats) {
    for (int value : values) {
      // Only the value is traced, because the format already appears in each expectation message.
      SCOPED_TRACE(value);
      ExpectSameAsHost(format, value);
    }
  }
}

// Each value goes through three groups of length modifiers. Each cast matches its modifier so that
// both calls read arguments of the right width.
TEST(UefiFormat, WideIntegerConversionsMatchTheHost) {
  const std::vector<long long> values = {0, 1, -1, 0x7FFFFFFFLL, -0x80000000LL,
                                         0x123456789ALL, LLONG_MAX, LLONG_MIN};
  for (long long value : values) {
    SCOPED_TRACE(value);
    ExpectSameAsHost("%lld|%llx|%llu|%20lld|%-20llX|", value, value, value, value, value);
    // Where long is 32 bits, the cast truncates values such as 0x123456789A, in both calls alike.
    ExpectSameAsHost("%ld|%lx|%lu|%#lx", static_cast<long>(value), static_cast<long>(value),
                     static_cast<unsigned long>(value), static_cast<unsigned long>(value));
    // The size_t cast of -1 prints SIZE_MAX under %zu.
    ExpectSameAsHost("%zu|%zx|%zd", static_cast<size_t>(value), static_cast<size_t>(value),
                     static_cast<ptrdiff_t>(value));
  }
}

TEST(UefiFormat, TextConversionsMatchTheHost) {
  const std::vector<const char *> formats = {"%s",   "[%10s]", "[%-10s]", "[%.2s]", "[%10.2s]",
                                             "%.0s", "[%-3.1s]", "%s%%", "100%% %s"};
  // The texts cover the empty string and ones at or past the width of 10. "Corvantyne" is exactly
  // 10 characters, so "[%10.2s]" gives "[        Co]".
  for (const char *text : {"", "a", "Corvantyne", "Part Number"}) {
    for (const char *format : formats) {
      ExpectSameAsHost(format, text);
    }
  }
  for (char c : {'A', ' ', '~'}) {
    ExpectSameAsHost("[%c][%3c][%-3c]", c, c, c);
  }
}

// A negative star width means left-justify with its absolute value. A negative star precision
// counts as no precision. So width -6 with precision 5 makes "%*.*x" print "[0002a ]".
TEST(UefiFormat, StarWidthAndPrecisionMatchTheHost) {
  for (int width : {-6, -1, 0, 3, 12}) {
    for (int precision : {-1, 0, 2, 5}) {
      SCOPED_TRACE(std::to_string(width) + "/" + std::to_string(precision));
      ExpectSameAsHost("[%*d][%.*d][%*.*x]", width, 42, precision, 42, width, precision, 0x2a);
      ExpectSameAsHost("[%*s][%.*s]", width, "abc", precision, "abcdef");
    }
  }
}

TEST(UefiFormat, ToolFormatsMatchTheHost) {
  // The EEPROM version text and the MAC text are the tool's tightest formats.
  ExpectSameAsHost("%x.%02X %#04x%04x", 0x8, 0x3, 0x8000, 0x1B2C);
  // With all zeros it gives "0.00 00000000", because # adds no 0x prefix to zero.
  ExpectSameAsHost("%x.%02X %#04x%04x", 0x0, 0x0, 0x0, 0x0);
  ExpectSameAsHost("%04X%04X%04X", 0x1B, 0x21FF, 0xE0A0);
  ExpectSameAsHost("+ Found NIC%d with SVID/SSID %04X/%04X.\n", 3, 0x8086, 0x1D91);
  ExpectSameAsHost("Part Number       - Tag: %s  String: %s\n", "PN", "K12345-001");
}

// A null %s is undefined in C, so the runtime is held to its own fixed "[(null)]" of length 8
// rather than to the host. The text printed by %p is implementation-defined, so both the real
// address and null are matched against the host.
TEST(UefiFormat, NullStringAndPointer) {
  char buffer[64];
  EXPECT_EQ(quillar_rt_snprintf(buffer, sizeof(buffer), "[%s]", static_cast<char *>(nullptr)), 8);
  EXPECT_STREQ(buffer, "[(null)]");
  int local = 0;
  ExpectSameAsHost("%p", static_cast<void *>(&local));
  ExpectSameAsHost("%p", static_cast<void *>(nullptr));
}

TEST(UefiFormat, SnprintfTruncatesAndReportsTheFullLength) {
  char buffer[8];
  std::memset(buffer, 'Z', sizeof(buffer));
  // The size 5 is less than the 8-byte array. Four characters and a terminator are written, and
  // the return is 11, the full length of "hello world".
  EXPECT_EQ(quillar_rt_snprintf(buffer, 5, "hello %s", "world"), 11);
  EXPECT_STREQ(buffer, "hell");
  EXPECT_EQ(buffer[5], 'Z');  // nothing beyond the size is touched

  std::memset(buffer, 'Z', sizeof(buffer));
  // With a size of 0 nothing is written, yet the would-be length of "12345" is still returned.
  EXPECT_EQ(quillar_rt_snprintf(buffer, 0, "%d", 12345), 5);
  EXPECT_EQ(buffer[0], 'Z');

  EXPECT_EQ(quillar_rt_sprintf(buffer, "%04X", 0xAB), 4);
  EXPECT_STREQ(buffer, "00AB");
}

TEST(UefiFormat, LongOutputAndUnknownConversions) {
  // Padding longer than the engine's internal runs of spaces and zeros.
  ExpectSameAsHost("[%100d]", 5);
  ExpectSameAsHost("[%-70s]", "x");
  // The sign comes before the zero padding: a minus, 73 zeros, then 5.
  ExpectSameAsHost("[%075d]", -5);
  char buffer[32];
  // An unknown conversion is copied out; a format cut inside a conversion too.
  quillar_rt_snprintf(buffer, sizeof(buffer), "a%qb");
  EXPECT_STREQ(buffer, "a%qb");
  quillar_rt_snprintf(buffer, sizeof(buffer), "tail %-0");
  EXPECT_STREQ(buffer, "tail %-0");
}

}  // namespace
