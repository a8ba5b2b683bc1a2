// The VPD record builder: every record it makes must be a well-formed PCI
// VPD structure with a good RV checksum, carrying the inputs at the right
// places.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/tool_run_support.h"
#include "vpd/vpd_layout.h"
#include "vpd/vpd_record.h"

namespace {

// ---- A small, independent PCI VPD reader -----------------------------------

struct DecodedVpd {
  bool ok = false;
  std::string error;
  std::string identifier;
  std::map<std::string, std::string> readOnly;
  std::map<std::string, std::string> readWrite;
  bool checksumGood = false;
  size_t endTagAt = 0;
};

// Walks the resources from byte 0: large resources 0x82 (identifier), 0x90
// (VPD-R), 0x91 (VPD-W) with 16-bit lengths, keyword fields inside VPD-R and
// VPD-W, the RV checksum over bytes 0 through its data byte, and the small
// end tag 0x78.
DecodedVpd DecodeVpd(const uint8_t *bytes, size_t size) {
  DecodedVpd out;
  size_t at = 0;
  auto fail = [&](const std::string &why) {
    out.error = why + " at " + std::to_string(at);
    return out;
  };
  while (at < size) {
    uint8_t tag = bytes[at];
    if (tag == 0x78) {
      out.endTagAt = at;
      out.ok = !out.identifier.empty() && out.checksumGood;
      if (!out.ok) return fail("end tag before identifier or good checksum");
      return out;
    }
    if ((tag & 0x80) == 0) return fail("unexpected small resource");
    if (at + 3 > size) return fail("truncated large resource header");
    size_t length = bytes[at + 1] | (bytes[at + 2] << 8);
    size_t data = at + 3;
    if (data + length > size) return fail("resource runs past the record");
    if (tag == 0x82) {
      out.identifier.assign(reinterpret_cast<const char *>(bytes + data), length);
    } else if (tag == 0x90 || tag == 0x91) {
      auto &fields = tag == 0x90 ? out.readOnly : out.readWrite;
      size_t k = data;
      while (k < data + length) {
        if (k + 3 > data + length) return fail("truncated keyword");
        std::string keyword(reinterpret_cast<const char *>(bytes + k), 2);
        size_t fieldLength = bytes[k + 2];
        if (k + 3 + fieldLength > data + length) return fail("keyword " + keyword + " too long");
        fields[keyword].assign(reinterpret_cast<const char *>(bytes + k + 3), fieldLength);
        if (tag == 0x90 && keyword == "RV") {
          if (fieldLength < 1) return fail("empty RV");
          unsigned sum = 0;
          for (size_t i = 0; i <= k + 3; ++i) sum += bytes[i];
          out.checksumGood = (sum & 0xFF) == 0;
        }
        k += 3 + fieldLength;
      }
    } else {
      return fail("unknown large resource");
    }
    at = data + length;
  }
  return fail("no end tag");
}

// ---- Inputs -----------------------------------------------------------------

EepromVersionText Version(const char *text) {
  EepromVersionText v;
  memset(&v, 0, sizeof(v));
  memcpy(v.Text, text, strnlen(text, sizeof(v.Text)));
  return v;
}

// Copies text into a field without a terminating zero when it fills it.
template <size_t N>
void SetField(char (&field)[N], const std::string &text) {
  memset(field, 0, N);
  memcpy(field, text.data(), std::min(N, text.size()));
}

VpdTextFields Texts(const std::string &pn, const std::string &pcb, const std::string &sn) {
  VpdTextFields t;
  SetField(t.PartNumber, pn);
  SetField(t.PcbVersion, pcb);
  SetField(t.SerialNumber, sn);
  return t;
}

MacAddressList Macs() {
  MacAddressList m;
  const uint16_t words[MAC_SLOTS][MAC_WORDS] = {
      {0x00AA, 0xBBCC, 0xDDEE}, {0x0200, 0xA1B2, 0xC3D1}, {0x0000, 0x0000, 0x0000}, {0xFFFF, 0x1234, 0xabcd}};
  memcpy(m.Slots, words, sizeof(words));
  return m;
}

std::string Bytes(const VpdImage &r, int offset, int size) {
  return std::string(reinterpret_cast<const char *>(r.Bytes + offset), size);
}

// The record with guard bytes on both sides, so that a write outside it shows.
struct GuardedRecord {
  uint8_t before[32];
  VpdImage record;
  uint8_t after[32];
  GuardedRecord() {
    memset(this, 0xA5, sizeof(*this));
  }
  bool GuardsIntact() const {
    for (uint8_t b : before) if (b != 0xA5) return false;
    for (uint8_t b : after) if (b != 0xA5) return false;
    return true;
  }
};

struct BuildCase {
  const char *name;
  std::string pn, pcb, sn;
  const char *version;
  uint16_t lanCount;
  // Expected field data.
  std::string expectPn, expectPcb, expectSn, expectVa;
  std::string expectV0;
};

const std::string kSpaces12(12, ' ');

std::vector<BuildCase> BuildCases() {
  const std::string v0full = "1.23 0x80001234";
  const std::string v0short = std::string("1.2 0x8000123") + std::string(2, '\0');
  return {
      {"empty_fields", "", "", "", "1.23 0x80001234", 1, std::string(32, '\0'), std::string(6, '\0'),
       std::string(20, ' '), "1", v0full},
      {"short_fields", "NXA-322-R01", "1.0", "QZ", "1.2 0x8000123", 2,
       "NXA-322-R01" + std::string(21, ' '), "1.0   ", "QZ" + std::string(18, ' '), "2", v0short},
      {"thirty_one_and_nineteen", std::string(31, 'P'), "12345", std::string(19, 'S'), "1.23 0x80001234", 0,
       std::string(31, 'P') + " ", "12345 ", std::string(19, 'S') + " ", "0", v0full},
      {"full_width_without_zero", std::string(32, 'p'), "ABCDEF", std::string(20, 's'), "1.23 0x80001234", 4,
       std::string(32, 'p'), "ABCDEF", std::string(20, 's'), "4", v0full},
      {"lan_count_eight", "A%s\\n", "%d", "%n%n", "1.23 0x80001234", 8, "A%s\\n" + std::string(27, ' '),
       "%d    ", "%n%n" + std::string(16, ' '), "8", v0full},
      {"lan_count_twelve", "X", "Y", "Z", "1.23 0x80001234", 12, "X" + std::string(31, ' '), "Y     ",
       "Z" + std::string(19, ' '), "1", v0full},
      {"high_bytes", "\xFF\xFE\x80", "\x7F", "\xC3\xA9", "1.23 0x80001234", 65535,
       "\xFF\xFE\x80" + std::string(29, ' '), "\x7F     ", "\xC3\xA9" + std::string(18, ' '), "6", v0full},
  };
}

class VpdBuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(VpdBuildTest, RecordIsWellFormedAndCarriesTheInputs) {
  const BuildCase &c = GetParam();
  EepromVersionText version = Version(c.version);
  VpdTextFields texts = Texts(c.pn, c.pcb, c.sn);
  MacAddressList macs = Macs();

  GuardedRecord g;
  BuildVpdStructure(&g.record, &version, c.lanCount, &texts, &macs);
  ASSERT_TRUE(g.GuardsIntact());
  const VpdImage &r = g.record;

  unsigned sum = 0;
  for (int i = 0; i <= 184; ++i) sum += r.Bytes[i];
  EXPECT_EQ(sum & 0xFF, 0u);

  DecodedVpd d = DecodeVpd(r.Bytes, sizeof(r.Bytes));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.identifier, "Corvantyne Network Adapter");
  EXPECT_EQ(d.endTagAt, 193u);
  EXPECT_EQ(r.Bytes[194], 0);

  std::vector<std::string> roOrder;
  for (auto &kv : d.readOnly) roOrder.push_back(kv.first);
  EXPECT_EQ(roOrder, (std::vector<std::string>{"PN", "RV", "SN", "V0", "V1", "V2", "V3", "V4", "V5", "VA"}));
  EXPECT_EQ(d.readOnly["PN"], c.expectPn);
  EXPECT_EQ(d.readOnly["V0"], c.expectV0);
  EXPECT_EQ(d.readOnly["V1"], c.expectPcb);
  EXPECT_EQ(d.readOnly["SN"], c.expectSn);
  EXPECT_EQ(d.readOnly["VA"], c.expectVa);
  EXPECT_EQ(d.readOnly["V2"], "00AABBCCDDEE");
  EXPECT_EQ(d.readOnly["V3"], c.lanCount >= 2 ? "0200A1B2C3D1" : kSpaces12);
  EXPECT_EQ(d.readOnly["V4"], c.lanCount >= 3 ? "000000000000" : kSpaces12);
  EXPECT_EQ(d.readOnly["V5"], c.lanCount >= 4 ? "FFFF1234ABCD" : kSpaces12);
  EXPECT_EQ(d.readWrite.size(), 1u);
  EXPECT_EQ(d.readWrite["VB"], "  ");

  // The record as the 97 NVM words.
  auto word = [&](int i) { return r.Bytes[2 * i] | (r.Bytes[2 * i + 1] << 8); };
  EXPECT_EQ(word(0), 0x1A82);
  EXPECT_EQ(word(15), 0x0099);
  EXPECT_EQ(word(93), 0x0005);
  EXPECT_EQ(word(96), 0x7820);
}

INSTANTIATE_TEST_SUITE_P(Inputs, VpdBuildTest, ::testing::ValuesIn(BuildCases()),
                         [](const ::testing::TestParamInfo<BuildCase> &info) { return info.param.name; });

// Stored as a byte for every LAN count: the first digit of the count, and
// the MAC fields of ports the card lacks are spaces.
TEST(VpdBuild, LanCountSelectsDigitAndPorts) {
  struct {
    uint16_t count;
    char digit;
    int ports;
  } cases[] = {{0, '0', 1}, {1, '1', 1}, {2, '2', 2}, {3, '3', 3}, {4, '4', 4}, {8, '8', 4}, {12, '1', 4}};
  EepromVersionText version = Version("1.23 0x80001234");
  VpdTextFields texts = Texts("PN", "PCB", "SN");
  MacAddressList macs = Macs();
  for (auto &c : cases) {
    VpdImage r;
    BuildVpdStructure(&r, &version, c.count, &texts, &macs);
    EXPECT_EQ(r.Bytes[120], c.digit) << c.count;
    EXPECT_EQ(Bytes(r, 124, 12), "00AABBCCDDEE") << c.count;
    for (int slot = 1; slot < 4; ++slot) {
      bool present = slot < c.ports;
      EXPECT_EQ(Bytes(r, 124 + 15 * slot, 12) == kSpaces12, !present) << c.count << " slot " << slot;
    }
  }
}

// Nothing of what stood in the buffer before survives, and the same inputs
// always give the same bytes.
TEST(VpdBuild, RebuildsFromZero) {
  EepromVersionText version = Version("1.2 0x8000123");
  VpdTextFields texts = Texts("", "", "");
  MacAddressList macs = Macs();
  VpdImage first, second;
  memset(&first, 0x00, sizeof(first));
  memset(&second, 0xFF, sizeof(second));
  BuildVpdStructure(&first, &version, 1, &texts, &macs);
  BuildVpdStructure(&second, &version, 1, &texts, &macs);
  EXPECT_EQ(0, memcmp(&first, &second, sizeof(first)));
  EXPECT_EQ(Bytes(second, 83, 2), std::string(2, '\0'));  // behind a 13-character version
}

// The checksum covers bytes 0 to 186 and is their negated sum; any change in
// bytes 0 to 183 changes it, the VPD-W part after 186 does not.
TEST(VpdChecksum, NegatedSumOfCoveredBytes) {
  EepromVersionText version = Version("1.23 0x80001234");
  VpdTextFields texts = Texts("NXA", "1", "Q");
  MacAddressList macs = Macs();
  VpdImage r;
  BuildVpdStructure(&r, &version, 2, &texts, &macs);
  uint8_t stored = r.Bytes[184];
  for (int i : {0, 50, 120, 183}) {
    VpdImage changed = r;
    changed.Bytes[184] = 0;
    changed.Bytes[185] = 0;
    changed.Bytes[186] = 0;
    EXPECT_EQ(VpdChecksum(&changed), stored);
    changed.Bytes[i] ^= 0x01;
    EXPECT_NE(VpdChecksum(&changed), stored) << i;
  }
  VpdImage tail = r;
  for (int i = 187; i < VPD_IMAGE_SIZE; ++i) tail.Bytes[i] = 0x5A;
  EXPECT_EQ(VpdChecksum(&tail), VpdChecksum(&r));
}

TEST(VpdCopyPadded, FillsExactlyTheField) {
  struct {
    const char *text;
    int32_t width;
    std::string field;
  } cases[] = {
      {"", 4, "    "},
      {"ab", 4, "ab  "},
      {"abcd", 4, "abcd"},
      {"abcdef", 4, "abcd"},
      {"12", 1, "1"},
  };
  for (auto &c : cases) {
    uint8_t buffer[12];
    memset(buffer, 0xEE, sizeof(buffer));
    CopyPadded(c.text, buffer + 4, c.width);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer + 4), c.width), c.field) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[i], 0xEE);
    for (int i = 4 + c.width; i < 12; ++i) EXPECT_EQ(buffer[i], 0xEE);
  }
  // A text that fills its field is never read past the width.
  char exact[3] = {'x', 'y', 'z'};
  uint8_t field[3];
  CopyPadded(exact, field, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field), 3), "xyz");
}

// The image file gets the 195 bytes unchanged, replacing an older file; a
// name that cannot be created is passed over silently.
TEST(VpdSaveBinary, WritesRecordBytesUnchanged) {
  quillar_test::WorkFolder folder;
  const std::string dir = folder.Path();
  std::string path = dir + "/VPD.bin";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(1000, 'x');
  }
  VpdImage r;
  for (int i = 0; i < VPD_IMAGE_SIZE; ++i) r.Bytes[i] = (uint8_t)(i * 7);
  r.Bytes[184] = 0x0A;
  r.Bytes[185] = 0x0D;
  EXPECT_TRUE(SaveVpdBinary(&r, path.c_str()));
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, Bytes(r, 0, VPD_IMAGE_SIZE));

  testing::internal::CaptureStdout();
  std::string missing = std::string(dir) + "/no/such/dir/VPD.bin";
  EXPECT_FALSE(SaveVpdBinary(&r, missing.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(access(missing.c_str(), F_OK), 0);

  // A full disk takes the bytes into the stream and refuses them at the close.
  EXPECT_FALSE(SaveVpdBinary(&r, "/dev/full"));
}

}  // namespace
