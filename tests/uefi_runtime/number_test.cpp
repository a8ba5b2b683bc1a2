// strtol and strtoul of the runtime against the host C library: value and
// where the parse ended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/uefi/runtime_names.h"

namespace {

// Each input is tried with bases 10, 16 and 0. The inputs cover whitespace, signs, a 0x prefix
// with and without digits, overflow on both sides, and trailing text. For "0x" in base 16 or 0,
// the host parses only the "0", and the end offset checks that the runtime stops at the same
// place. In base 0, "077" is octal 63.
const std::vector<const char *> kInputs = {
    "0",     "  42",  "-42",      "+42",  "0x1F",  "0X1f", "1F",       "0x",
    "0xg",   "zz",    "",         "  ",   "077",   "- 5",  "\t\n 12abc", "4294967295",
    "-1",    "99999999999999999999", "-99999999999999999999", "9223372036854775807",
    "-9223372036854775808", "18446744073709551615", "18446744073709551616", "ffff:rest"};

// The value and the end offset are compared. On overflow both must clamp to the same LONG_MAX or
// LONG_MIN, but errno is not compared.
TEST(UefiNumbers, StrtolMatchesTheHost) {
  for (int base : {10, 16, 0}) {
    for (const char *input : kInputs) {
      SCOPED_TRACE(std::string("base ") + std::to_string(base) + " \"" + input + "\"");
      char *ourEnd = nullptr;
      char *hostEnd = nullptr;
      EXPECT_EQ(quillar_rt_strtol(input, &ourEnd, base), strtol(input, &hostEnd, base));
      EXPECT_EQ(ourEnd - input, hostEnd - input);
    }
  }
}

// strtoul negates after parsing, so "-1" must give ULONG_MAX on both sides.
TEST(UefiNumbers, StrtoulMatchesTheHost) {
  for (int base : {10, 16, 0}) {
    for (const char *input : kInputs) {
      SCOPED_TRACE(std::string("base ") + std::to_string(base) + " \"" + input + "\"");
      char *ourEnd = nullptr;
      char *hostEnd = nullptr;
      EXPECT_EQ(quillar_rt_strtoul(input, &ourEnd, base), strtoul(input, &hostEnd, base));
      EXPECT_EQ(ourEnd - input, hostEnd - input);
    }
  }
}

// A null end pointer means the end position is not reported at all.
TEST(UefiNumbers, NullEndPointerIsAllowed) {
  EXPECT_EQ(quillar_rt_strtol("1593", nullptr, 16), 0x1593);
  EXPECT_EQ(quillar_rt_strtoul("8086", nullptr, 16), 0x8086u);
}

}  // namespace
