// The runtime's sscanf against the host C library, for the forms the tool
// reads its configuration and information files with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/uefi/runtime_names.h"

namespace {

TEST(UefiScan, KeyValueFormsMatchTheHost) {
  // "%31[^:]" reads up to 31 non-colon characters. The unbounded forms still fit the 64-byte
  // buffers, since the longest key here is 51 characters.
  const std::vector<const char *> formats = {"%31[^:]:%4s", "%[^:]:%s", "%5[^:]:%2s",
                                             "%31[^:]: %4s"};
  // %[ does not skip leading whitespace, so "  DEVICE:1593" yields a key with its spaces. With
  // "%5[^:]:%2s", "DEVICE:1593" reads "DEVIC", then the ':' literal fails at 'E' and the return is
  // 1. An empty input returns EOF, and ":1593" matches no key and returns 0.
  const std::vector<const char *> inputs = {
      "DEVICE:1593",   "SUBDEVICE:0001\n", "VENDOR: 8086 extra", "nocolon", ":1593",
      "DEVICE:",       "",                 "   ",                "  DEVICE:1593",
      "VERYLONGKEYNAME_THAT_GOES_ON_AND_ON_PAST_THIRTY_ONE:123456789", "A:B:C"};
  for (const char *format : formats) {
    for (const char *input : inputs) {
      SCOPED_TRACE(std::string(format) + " on \"" + input + "\"");
      // Starting both buffers as "unset" shows whether a conversion left its target untouched, and
      // checks that both sides left the same ones.
      char ourKey[64] = "unset", ourValue[64] = "unset";
      char hostKey[64] = "unset", hostValue[64] = "unset";
      int ours = quillar_rt_sscanf(input, format, ourKey, ourValue);
      int host = sscanf(input, format, hostKey, hostValue);
      EXPECT_EQ(ours, host);
      EXPECT_STREQ(ourKey, hostKey);
      EXPECT_STREQ(ourValue, hostValue);
    }
  }
}

TEST(UefiScan, IntegerFormsMatchTheHost) {
  const std::vector<const char *> formats = {"%X", "%x", "%d", "%i", "%u", "%4X", "%2d", "%*d %d"};
  const std::vector<const char *> inputs = {"1593", "0x1593", "0X1f", "  -12", "+7",  "abc",
                                            "zz",   "",       "  ",   "8086\n", "12 34", "0x",
                                            "077",  "-0x10",  "ffffffff", "1D91:rest"};
  for (const char *format : formats) {
    for (const char *input : inputs) {
      SCOPED_TRACE(std::string(format) + " on \"" + input + "\"");
      // 0xDEAD stays visible when no value is assigned.
      unsigned ourValue = 0xDEAD, hostValue = 0xDEAD;
      // "%4X" on "0x1593" counts the prefix in its width and stores 0x15. "%2d" on "1593" stores
      // 15.
      int ours = quillar_rt_sscanf(input, format, &ourValue);
      int host = sscanf(input, format, &hostValue);
      EXPECT_EQ(ours, host);
      EXPECT_EQ(ourValue, hostValue);
    }
  }
}

TEST(UefiScan, CountsCharsScansetsAndLiterals) {
  int ourCount = -1, hostCount = -1;
  // The buffers are zeroed because %3c stores exactly three characters with no terminator.
  char ours[16] = {}, host[16] = {};
  // The first directive skips "abc", the space skips the blank, %3c takes "def", and %n stores 7
  // without adding to the return, which is 1.
  EXPECT_EQ(quillar_rt_sscanf("abc def", "%*s %3c%n", ours, &ourCount),
            sscanf("abc def", "%*s %3c%n", host, &hostCount));
  EXPECT_STREQ(ours, host);
  EXPECT_EQ(ourCount, hostCount);

  unsigned a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(quillar_rt_sscanf("12-34", "%u-%u", &a, &b), sscanf("12-34", "%u-%u", &c, &d));
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, d);
  // The '-' literal fails at '+', so only the first value is stored and 1 is returned.
  EXPECT_EQ(quillar_rt_sscanf("12+34", "%u-%u", &a, &b), sscanf("12+34", "%u-%u", &c, &d));
  EXPECT_EQ(quillar_rt_sscanf("5%", "%u%%", &a), sscanf("5%", "%u%%", &c));

  char ourSet[16] = {}, hostSet[16] = {};
  // A leading ']' belongs to the set and a trailing '-' is literal. How the a-z range is read is
  // implementation-defined, so the host decides the expected match.
  EXPECT_EQ(quillar_rt_sscanf("]a-z]x", "%[]a-z-]", ourSet), sscanf("]a-z]x", "%[]a-z-]", hostSet));
  EXPECT_STREQ(ourSet, hostSet);
  EXPECT_EQ(quillar_rt_sscanf("AF09g", "%[0-9A-F]", ourSet), sscanf("AF09g", "%[0-9A-F]", hostSet));
  EXPECT_STREQ(ourSet, hostSet);

  short ourShort = 0, hostShort = 0;
  long long ourWide = 0, hostWide = 0;
  // 123456789012 needs more than 32 bits, which checks that %lld stores into the full long long.
  EXPECT_EQ(quillar_rt_sscanf("-3 123456789012", "%hd %lld", &ourShort, &ourWide),
            sscanf("-3 123456789012", "%hd %lld", &hostShort, &hostWide));
  EXPECT_EQ(ourShort, hostShort);
  EXPECT_EQ(ourWide, hostWide);
}

TEST(UefiScan, EndOfInputBeforeAnyConversionIsEof) {
  unsigned value = 0;
  // The result is -1 when input ends before the first conversion, including input that is only
  // whitespace. A character that does not match gives 0 instead.
  EXPECT_EQ(quillar_rt_sscanf("", "%X", &value), -1);
  EXPECT_EQ(quillar_rt_sscanf("   ", "%d", &value), -1);
  EXPECT_EQ(quillar_rt_sscanf("x", "%d", &value), 0);
}

}  // namespace
