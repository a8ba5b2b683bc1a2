// String and memory functions of the runtime against the host C library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/uefi/runtime_names.h"

namespace {

// Maps any comparison result to -1, 0 or 1, since only the sign is specified. For example, a
// result of -7 becomes -1.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(UefiStrings, ComparisonsMatchTheHost) {
  const std::vector<std::pair<const char *, const char *>> pairs = {
      {"", ""},        {"a", ""},          {"", "a"},           {"abc", "abd"},
      {"ABC", "abc"},  {"abc", "abcd"},    {"DEVICE:", "device:"}, {"\xE9", "e"},
      {"Zeta", "alpha"}, {"same", "same"},
      {"ab\0c", "ab\0d"}};  // equal up to their zero bytes, different after them
  for (const auto &pair : pairs) {
    SCOPED_TRACE(std::string(pair.first) + " / " + pair.second);
    EXPECT_EQ(Sign(quillar_rt_strcmp(pair.first, pair.second)), Sign(strcmp(pair.first, pair.second)));
    // n of 0 must give 0, and n of 10 runs past the ends. "ABC" and "abc" differ for strncmp but
    // are equal for strncasecmp.
    for (size_t n : {0u, 1u, 3u, 10u}) {
      EXPECT_EQ(Sign(quillar_rt_strncmp(pair.first, pair.second, n)),
                Sign(strncmp(pair.first, pair.second, n)));
      EXPECT_EQ(Sign(quillar_rt_strncasecmp(pair.first, pair.second, n)),
                Sign(strncasecmp(pair.first, pair.second, n)));
    }
  }
}

TEST(UefiStrings, SearchesMatchTheHost) {
  const char *text = "Part Number       - Tag: PN  String: K1-001";
  for (const char *part : {"", "Tag", "PN", "String: ", "001", "0010", "Part Numbers", "t"}) {
    // The pointers are compared directly, so each match must sit at the host's position, or be
    // null when absent. An empty needle returns text itself.
    EXPECT_EQ(quillar_rt_strstr(text, part), strstr(text, part)) << part;
  }
  for (int c : {'P', 't', ':', '\0', 'q'}) {
    // Searching for '\0' must return a pointer to the terminator.
    EXPECT_EQ(quillar_rt_strchr(text, c), strchr(text, c)) << c;
    EXPECT_EQ(quillar_rt_strrchr(text, c), strrchr(text, c)) << c;
  }
  EXPECT_EQ(quillar_rt_strlen(text), strlen(text));
  // An empty text holds the empty string only.
  const char *const empty = "";
  const char *const one = "a";
  const std::vector<std::pair<const char *, const char *>> pairs = {
      {empty, empty}, {empty, one}, {one, empty}, {one, one}};
  for (const auto &pair : pairs) {
    EXPECT_EQ(quillar_rt_strstr(pair.first, pair.second), strstr(pair.first, pair.second))
        << "'" << pair.first << "' / '" << pair.second << "'";
  }
}

TEST(UefiStrings, StrncpyPadsWithZerosAndDoesNotTerminateWhenFull) {
  char ours[8];
  char host[8];
  // With a bound of 8, "" and "abc" are padded with zeros to the end, "exactly8" fills all 8 bytes
  // with no terminator, and the longer text is cut at 8. The 'Z' fill and the whole-buffer memcmp
  // catch any byte written differently.
  for (const char *from : {"", "abc", "exactly8", "longer than eight"}) {
    memset(ours, 'Z', sizeof(ours));
    memset(host, 'Z', sizeof(host));
    quillar_rt_strncpy(ours, from, sizeof(ours));
    // A bound equal to the buffer, leaving it unterminated, is the case under
    // test; optimised g++ builds would flag exactly that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-truncation"
#endif
    strncpy(host, from, sizeof(host));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    EXPECT_EQ(memcmp(ours, host, sizeof(ours)), 0) << from;
  }
}

TEST(UefiStrings, MemoryFunctionsHandleOverlapBothWays) {
  for (int shift : {-3, -1, 1, 3}) {
    std::string ours = "0123456789abcdef";
    std::string host = ours;
    // A positive shift moves 10 bytes forward over themselves and a negative one backward. A shift
    // of 3 gives "0120123456789def".
    int to = shift > 0 ? shift : 0;
    int from = shift > 0 ? 0 : -shift;
    quillar_rt_memmove(&ours[to], &ours[from], 10);
    memmove(&host[to], &host[from], 10);
    EXPECT_EQ(ours, host) << shift;
  }
  unsigned char block[32];
  quillar_rt_memset(block, 0xA5, sizeof(block));
  for (unsigned char byte : block) {
    EXPECT_EQ(byte, 0xA5);
  }
  unsigned char copy[32] = {};
  // memcpy returns its destination. copy[20] staying 0 shows that only 20 bytes were copied.
  EXPECT_EQ(quillar_rt_memcpy(copy, block, 20), copy);
  EXPECT_EQ(copy[19], 0xA5);
  EXPECT_EQ(copy[20], 0);
  EXPECT_EQ(Sign(quillar_rt_memcmp(copy, block, 20)), 0);
  // At index 20, copy holds 0 and block holds 0xA5, so both results must be negative.
  EXPECT_EQ(Sign(quillar_rt_memcmp(copy, block, 21)), Sign(memcmp(copy, block, 21)));
}

}  // namespace
