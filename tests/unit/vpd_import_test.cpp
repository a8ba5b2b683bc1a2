// Reading the VPD information file back: the rules by which each tag line
// sets its field, the identifier test and its messages, the round trip of a
// dump, and that no file content writes outside the caller's buffers.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/tool_run_support.h"
#include "vpd/vpd_dump.h"
#include "vpd/vpd_import.h"
#include "vpd/vpd_record.h"

namespace {

// The identifier line as the dump writes it; most test files start with it so that the import
// accepts them.
const std::string kIdLine = "ID                                 : Corvantyne Network Adapter\n";

// The caller's buffers with guard bytes on both sides.
template <typename T>
struct Guarded {
  // Guard bytes, 0xA5, before the value; a write before the start of the buffer changes one.
  uint8_t before[32];
  T value;
  uint8_t after[32];
  Guarded() {
    memset(before, 0xA5, sizeof(before));
    memset(after, 0xA5, sizeof(after));
    // The value starts all zero, so a field the file never sets reads back as empty.
    memset(&value, 0, sizeof(value));
  }
  // Checks all 64 guard bytes; each ImportTexts and ImportMacs call expects this to hold.
  bool GuardsIntact() const {
    for (uint8_t b : before) if (b != 0xA5) return false;
    for (uint8_t b : after) if (b != 0xA5) return false;
    return true;
  }
};

// A field's text: up to its first zero byte or its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // strnlen is bounded by N, so a field filled to its end with no zero byte gives all N bytes.
  return std::string(field, strnlen(field, N));
}

template <size_t N>
void SetField(char (&field)[N], const std::string &text) {
  // Zero-filling first leaves a zero byte after any text shorter than N; a text of N bytes or more
  // is cut to N and has none.
  memset(field, 0, N);
  memcpy(field, text.data(), std::min(N, text.size()));
}

class VpdImportTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string &content) {
    // Truncation makes each import in a test read only the latest content.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << content;
  }
  // Imports the texts; returns the result and leaves the console in output_.
  bool ImportTexts(const std::string &content, Guarded<VpdTextFields> &texts) {
    WriteFile(content);
    testing::internal::CaptureStdout();
    // The console is captured around the import so a test can demand silence or an exact message.
    bool result = ImportVpdInfo(path_.c_str(), &texts.value);
    output_ = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(texts.GuardsIntact());
    return result;
  }
  bool ImportMacs(const std::string &content, Guarded<MacAddressList> &macs) {
    WriteFile(content);
    testing::internal::CaptureStdout();
    bool result = ImportVpdMacs(path_.c_str(), &macs.value);
    output_ = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(macs.GuardsIntact());
    return result;
  }

  // A fresh folder per test, removed with everything in it.
  quillar_test::WorkFolder folder_;
  // dir_ and path_ are initialized after folder_ because members are initialized in declaration
  // order; moving them above folder_ would read Path() before the folder exists.
  const std::string dir_ = folder_.Path();
  const std::string path_ = dir_ + "/VPDInfo.txt";
  std::string output_;
};

// ---- Texts ---------------------------------------------------------------

struct TextCase {
  const char *name;
  // The identifier line is prepended to these lines by the test.
  std::string lines;  // the file after the identifier line
  // Expected field texts, each up to its zero byte or the field's end, so
  // that a shorter text is checked to be followed by a zero byte.
  std::string pn, pcb, sn;
};

// The values set before each import; a field that no line names must still hold these afterwards.
const char kOldPn[] = "OLDPN";
const char kOldPcb[] = "OLD";
const char kOldSn[] = "OLDSERIAL";

// Rules the cases pin down: the part number keeps its line ending as spaces (LF one, CR LF two)
// and is cut to 31 bytes; the PCB version is cut to 5 bytes without its line ending; the serial
// number ends at its first space and at most 20 bytes; the first tag in a line decides; tags are
// case-sensitive; a later line overrides an earlier one.
std::vector<TextCase> TextCases() {
  const std::string s20(20, 'S');
  return {
      {"pn_lf", "Part Number - Tag: PN  String: ABC\n", "ABC ", kOldPcb, kOldSn},
      {"pn_crlf", "Tag: PN  String: ABC\r\n", "ABC  ", kOldPcb, kOldSn},
      {"pn_forty", "Tag: PN  String: " + std::string(40, 'P') + "\n", std::string(31, 'P'), kOldPcb, kOldSn},
      {"pn_no_lf_at_end", "Tag: PN  String: ABC", "ABC", kOldPcb, kOldSn},
      {"pn_empty_value_lf", "Tag: PN  String: \n", " ", kOldPcb, kOldSn},
      {"pn_empty_value", "Tag: PN  String: ", "", kOldPcb, kOldSn},
      {"pn_lone_cr", "Tag: PN  String: \r", "\r", kOldPcb, kOldSn},
      {"pn_percent", "Tag: PN  String: 10%%s\\n\n", "10%%s\\n ", kOldPcb, kOldSn},
      {"pcb_two", "Tag: V1  String: AB\n", kOldPn, "AB", kOldSn},
      {"pcb_five_space", "Tag: V1  String: ABCDE \n", kOldPn, "ABCDE", kOldSn},
      {"pcb_six", "Tag: V1  String: ABCDEF\n", kOldPn, "ABCDE", kOldSn},
      {"pcb_eight", "Tag: V1  String: ABCDEFGH\n", kOldPn, "ABCDE", kOldSn},
      {"pcb_lone_lf", "Tag: V1  String: \n", kOldPn, "", kOldSn},
      {"pcb_empty_value", "Tag: V1  String: ", kOldPn, "", kOldSn},
      {"pcb_crlf", "Tag: V1  String: A\r\n", kOldPn, "A", kOldSn},
      {"pcb_padded_crlf", "Tag: V1  String: A03   \r\n", kOldPn, "A03  ", kOldSn},
      {"pcb_six_crlf", "Tag: V1  String: ABCDEF\r\n", kOldPn, "ABCDE", kOldSn},
      {"pcb_no_lf_drops_last_byte", "Tag: V1  String: A\r", kOldPn, "A", kOldSn},
      {"sn_before_space", "Tag: SN  String: ABCDEF more text\n", kOldPn, kOldPcb, "ABCDEF"},
      {"sn_leading_space", "Tag: SN  String:  ABC\n", kOldPn, kOldPcb, ""},
      {"sn_ends_at_lf", "Tag: SN  String: ABCDEF\n", kOldPn, kOldPcb, "ABCDEF"},
      {"sn_ends_at_crlf", "Tag: SN  String: ABCDEF\r\n", kOldPn, kOldPcb, "ABCDEF"},
      {"sn_padded_crlf", "Tag: SN  String: ABCDEF    \r\n", kOldPn, kOldPcb, "ABCDEF"},
      {"sn_hand_written_last_line", "Tag: SN  String: ABC123", kOldPn, kOldPcb, "ABC123"},
      {"sn_twenty_then_lf", "Tag: SN  String: " + s20 + "\n", kOldPn, kOldPcb, s20},
      {"sn_twenty_then_crlf", "Tag: SN  String: " + s20 + "\r\n", kOldPn, kOldPcb, s20},
      {"sn_empty_value", "Tag: SN  String: \n", kOldPn, kOldPcb, ""},
      {"sn_twenty", "Tag: SN  String: " + s20 + " \n", kOldPn, kOldPcb, s20},
      {"sn_twenty_five", "Tag: SN  String: " + std::string(25, 'T') + " \n", kOldPn, kOldPcb,
       std::string(20, 'T')},
      {"first_tag_in_order_decides", "Tag: SN  Tag: PN  String: X Y\n", "X Y ", kOldPcb, kOldSn},
      {"string_before_tag", "String: X Tag: PN\n", kOldPn, kOldPcb, kOldSn},
      {"tag_without_string", "Tag: PN  Value: X\n", kOldPn, kOldPcb, kOldSn},
      {"tags_are_case_sensitive", "tag: PN  String: X\nTag: pn  String: X\n", kOldPn, kOldPcb, kOldSn},
      {"later_line_wins", "Tag: PN  String: A\nTag: PN  String: B\n", "B ", kOldPcb, kOldSn},
      {"all_three", "Tag: PN  String: P1\nTag: V1  String: V1X\nTag: SN  String: S1 \n", "P1 ", "V1X", "S1"},
  };
}

// The fixture supplies the file and capture helpers; the parameter supplies one TextCase.
class VpdImportTextTest : public VpdImportTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(VpdImportTextTest, LineSetsItsField) {
  const TextCase &c = GetParam();
  Guarded<VpdTextFields> texts;
  // Set old values so that untouched fields can be told apart from cleared ones.
  SetField(texts.value.PartNumber, kOldPn);
  SetField(texts.value.PcbVersion, kOldPcb);
  SetField(texts.value.SerialNumber, kOldSn);
  EXPECT_TRUE(ImportTexts(kIdLine + c.lines, texts));
  // A file that is accepted prints nothing.
  EXPECT_EQ(output_, "");
  EXPECT_EQ(FieldText(texts.value.PartNumber), c.pn);
  EXPECT_EQ(FieldText(texts.value.PcbVersion), c.pcb);
  EXPECT_EQ(FieldText(texts.value.SerialNumber), c.sn);
}

// gtest names each instance by the case's name, so names must stay unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, VpdImportTextTest, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase> &info) { return info.param.name; });

TEST_F(VpdImportTest, IdentifierAnywhereInTheFile) {
  Guarded<VpdTextFields> texts;
  // The identifier may appear anywhere, here as plain text at the very end without a line feed,
  // and a tag before it is still applied.
  EXPECT_TRUE(ImportTexts("Tag: PN  String: A\nsome text Corvantyne Network Adapter", texts));
  EXPECT_EQ(output_, "");
  EXPECT_EQ(FieldText(texts.value.PartNumber), "A ");
}

// Without the identifier the file is refused, but what its lines gave stays.
TEST_F(VpdImportTest, FileWithoutIdentifierIsRefusedButValuesStay) {
  // A lower-case identifier is not accepted, yet the tag lines are still applied to the buffers.
  const std::string lines =
      "ID : corvantyne network adapter\n"
      "Tag: PN  String: P\nTag: V1  String: 1.0\nTag: SN  String: S \nTag: V2  String: 001B21ABCDEF\n";
  Guarded<VpdTextFields> texts;
  EXPECT_FALSE(ImportTexts(lines, texts));
  EXPECT_EQ(output_, path_ + " is not a correct VPD file.\n");
  EXPECT_EQ(FieldText(texts.value.PartNumber), "P ");
  EXPECT_EQ(FieldText(texts.value.PcbVersion), "1.0");
  EXPECT_EQ(FieldText(texts.value.SerialNumber), "S");

  Guarded<MacAddressList> macs;
  EXPECT_FALSE(ImportMacs(lines, macs));
  EXPECT_EQ(output_, path_ + " is not a correct VPD file.\n");
  // V2's last group, "CDEF", reaches slot 0 word 2 although the import reports failure.
  EXPECT_EQ(macs.value.Slots[0][2], 0xCDEF);
}

TEST_F(VpdImportTest, MissingFileChangesNothing) {
  // A name in the fresh folder that no test creates.
  std::string missing = std::string(dir_) + "/NoSuch.txt";
  Guarded<VpdTextFields> texts;
  SetField(texts.value.PartNumber, kOldPn);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ImportVpdInfo(missing.c_str(), &texts.value));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error reading file " + missing + ".\n");
  // A missing file prints the read error and leaves the old contents in place.
  EXPECT_EQ(FieldText(texts.value.PartNumber), kOldPn);

  Guarded<MacAddressList> macs;
  macs.value.Slots[3][2] = 0x1234;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ImportVpdMacs(missing.c_str(), &macs.value));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error reading file " + missing + ".\n");
  EXPECT_EQ(macs.value.Slots[3][2], 0x1234);
}

// ---- MAC addresses -------------------------------------------------------

struct MacCase {
  const char *name;
  std::string lines;
  // Expected words after the import; Case fills in the starting pattern and applies the changes.
  uint16_t slots[MAC_SLOTS][MAC_WORDS];  // expected, starting from 0x1100 + slot*16 + word
};

// Starts from 0x1100 + slot*16 + word, e.g. slot 2 word 1 = 0x1121, then applies each {slot, word,
// value} triple.
MacCase Case(const char *name, const std::string &lines, std::vector<std::vector<int>> changes) {
  MacCase c{name, lines, {}};
  for (int s = 0; s < MAC_SLOTS; ++s)
    for (int w = 0; w < MAC_WORDS; ++w) c.slots[s][w] = (uint16_t)(0x1100 + s * 16 + w);
  for (auto &ch : changes) c.slots[ch[0]][ch[1]] = (uint16_t)ch[2];
  return c;
}

// V2 to V5 set slots 0 to 3. The first 12 value bytes form three 4-byte groups, one per word, each
// read as hex. A group with no number keeps its word: "zz12+   12G4" keeps words 0 and 1 and reads
// "12" from "12G4". A prefix, a sign or a leading space is accepted: "-001" gives 0xFFFF.
std::vector<MacCase> MacCases() {
  return {
      Case("twelve_digits", "Tag: V2  String: 001B21ABCDEF\n", {{0, 0, 0x001B}, {0, 1, 0x21AB}, {0, 2, 0xCDEF}}),
      Case("lower_case", "Tag: V5  String: abcdefabcdef\n", {{3, 0, 0xABCD}, {3, 1, 0xEFAB}, {3, 2, 0xCDEF}}),
      Case("twelve_spaces", "Tag: V3  String:             \n", {}),
      Case("six_digits", "Tag: V4  String: 001B21\n", {{2, 0, 0x001B}, {2, 1, 0x0021}}),
      Case("first_tag_decides", "Tag: V5 Tag: V3  String: 000100020003\n",
           {{1, 0, 0x0001}, {1, 1, 0x0002}, {1, 2, 0x0003}}),
      Case("prefix_sign_space", "Tag: V2  String: 0x1F-001 +ab\n", {{0, 0, 0x001F}, {0, 1, 0xFFFF}, {0, 2, 0x00AB}}),
      Case("no_number_keeps_word", "Tag: V2  String: zz12+   12G4\n", {{0, 2, 0x0012}}),
      Case("digits_stop_at_other_byte", "Tag: V3  String: 1G2312:45678\n", {{1, 0, 0x0001}, {1, 1, 0x0012}, {1, 2, 0x5678}}),
      Case("only_thirteenth_byte_on", "Tag: V2  String: 000000000000FFFF\n", {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}),
      Case("no_string_marker", "Tag: V2  001B21ABCDEF\n", {}),
      Case("all_four", "Tag: V2  String: 000100020003\nTag: V3  String: 000400050006\n"
                       "Tag: V4  String: 000700080009\nTag: V5  String: 000A000B000C\n",
           {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 0, 4}, {1, 1, 5}, {1, 2, 6},
            {2, 0, 7}, {2, 1, 8}, {2, 2, 9}, {3, 0, 10}, {3, 1, 11}, {3, 2, 12}}),
  };
}

class VpdImportMacTest : public VpdImportTest, public ::testing::WithParamInterface<MacCase> {};

// Each word starts at a distinct known value, so any word the import leaves alone shows up.
TEST_P(VpdImportMacTest, LineSetsItsSlot) {
  const MacCase &c = GetParam();
  Guarded<MacAddressList> macs;
  for (int s = 0; s < MAC_SLOTS; ++s)
    for (int w = 0; w < MAC_WORDS; ++w) macs.value.Slots[s][w] = (uint16_t)(0x1100 + s * 16 + w);
  EXPECT_TRUE(ImportMacs(kIdLine + c.lines, macs));
  for (int s = 0; s < MAC_SLOTS; ++s)
    for (int w = 0; w < MAC_WORDS; ++w)
      EXPECT_EQ(macs.value.Slots[s][w], c.slots[s][w]) << "slot " << s + 1 << " word " << w + 1;
}

// Named by each MacCase's name, under the same rules as the text cases.
INSTANTIATE_TEST_SUITE_P(Rules, VpdImportMacTest, ::testing::ValuesIn(MacCases()),
                         [](const ::testing::TestParamInfo<MacCase> &info) { return info.param.name; });

// A slot counts as given only when the file set all three of its words.
TEST_F(VpdImportTest, MacSlotsGivenWhole) {
  // given is a bit mask: bit s is set when slot s got all three words.
  const struct {
    const char *name;
    std::string lines;
    uint8_t given;
  } cases[] = {
      {"twelve digits", "Tag: V2  String: 001B21ABCDEF\n", 0x1},
      {"twelve zeros", "Tag: V5  String: 000000000000\n", 0x8},
      {"twelve spaces", "Tag: V3  String:             \n", 0x0},
      {"six digits", "Tag: V4  String: 001B21\n", 0x0},
      {"a group without a number", "Tag: V2  String: 001Bzz21CDEF\n", 0x0},
      {"two lines complete a slot", "Tag: V3  String: 001B21\nTag: V3  String:         ABCD\n",
       0x2},
      {"a dump of a two-port record",
       "Tag: V2  String: 001B21ABCDEF\nTag: V3  String: 001B21ABCDF0\n"
       "Tag: V4  String:             \nTag: V5  String:             \n",
       0x3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(kIdLine + c.lines);
    Guarded<MacAddressList> macs;
    // Starting at 0xFF checks that the import writes the mask and does not only OR bits into it.
    uint8_t given = 0xFF;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ImportVpdMacs(path_.c_str(), &macs.value, &given));
    // Only silence of other output matters elsewhere; here the output is discarded.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(given, c.given);
    EXPECT_TRUE(macs.GuardsIntact());
  }
}

// Each group converts as the C library's "%X" does on the group alone.
TEST_F(VpdImportTest, MacGroupsConvertLikeHexScan) {
  // Whitespace, signs, hex prefixes, hex digits, non-hex letters and a colon, for random four-byte
  // groups.
  const char alphabet[] = " \t+-0xX19aFgG:";
  srand(7);
  for (int round = 0; round < 400; ++round) {
    // group[4] stays zero, so sscanf sees exactly the four bytes.
    char group[5] = {0};
    for (int i = 0; i < 4; ++i) group[i] = alphabet[rand() % (sizeof(alphabet) - 1)];
    unsigned expected = 0x5555;
    // sscanf's %X on the group alone gives the reference value; if it converts nothing, the word
    // must keep 0x5555.
    bool number = sscanf(group, "%X", &expected) == 1;
    Guarded<MacAddressList> macs;
    macs.value.Slots[0][0] = 0x5555;
    ImportMacs(kIdLine + "Tag: V2  String: " + group + "\n", macs);
    EXPECT_EQ(macs.value.Slots[0][0], number ? (uint16_t)expected : 0x5555) << "'" << group << "'";
  }
}

// ---- Round trip -----------------------------------------------------------

struct RoundTrip {
  std::string pn, pcb, sn;
  uint16_t lanCount;
};

// What the import gives back from a dump of a built record: the first 31
// bytes of the part-number field, the first 5 of the PCB-version field, the
// serial number up to its first space, and the printed MAC words.
TEST_F(VpdImportTest, DumpReadsBackWithinTheImportsLimits) {
  // Too-long fields (32 P, "ABCDEF"), all-empty fields, spaces and a percent sign, 19 T, and LAN
  // counts from 0 to 8.
  const RoundTrip cases[] = {
      {"NXA-322-R01", "1.02", "QZ21A00817", 2},
      {std::string(32, 'P'), "ABCDEF", std::string(20, 'S'), 4},
      {"", "", "", 1},
      {"PN with spaces %s", "1 2", "SER", 0},
      {std::string(31, 'Q'), "12345", std::string(19, 'T'), 8},
  };
  for (const RoundTrip &c : cases) {
    EepromVersionText version;
    memset(&version, 0, sizeof(version));
    strcpy(version.Text, "1.23 0x80001234");
    VpdTextFields in;
    SetField(in.PartNumber, c.pn);
    SetField(in.PcbVersion, c.pcb);
    SetField(in.SerialNumber, c.sn);
    MacAddressList macs;
    for (int s = 0; s < MAC_SLOTS; ++s)
      for (int w = 0; w < MAC_WORDS; ++w) macs.Slots[s][w] = (uint16_t)(0x0A0B * (s + 1) + 0x1357 * w);
    VpdImage record;
    BuildVpdStructure(&record, &version, c.lanCount, &in, &macs);
    testing::internal::CaptureStdout();
    DumpVpd(&record, path_.c_str());
    testing::internal::GetCapturedStdout();

    Guarded<VpdTextFields> out;
    // The dump always has a serial-number line, so this text must be replaced.
    SetField(out.value.SerialNumber, "UNCHANGED");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ImportVpdInfo(path_.c_str(), &out.value));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(out.GuardsIntact());

    // The expected values come from the built record's fields, not from the inputs, since the
    // build pads or cuts them.
    std::string pnField(reinterpret_cast<char *>(record.Bytes + 35), 32);
    std::string pcbField(reinterpret_cast<char *>(record.Bytes + 88), 6);
    std::string snField(reinterpret_cast<char *>(record.Bytes + 97), 20);
    // An empty part number reads back as the single space left by the line feed.
    EXPECT_EQ(FieldText(out.value.PartNumber), c.pn.empty() ? " " : pnField.substr(0, 31)) << c.pn;
    EXPECT_EQ(FieldText(out.value.PcbVersion), c.pcb.empty() ? "" : pcbField.substr(0, 5)) << c.pcb;
    // Twenty characters without a space end at the line feed: the serial
    // number reads back whole.
    EXPECT_EQ(FieldText(out.value.SerialNumber), snField.substr(0, snField.find(' '))) << c.sn;

    Guarded<MacAddressList> back;
    // 0x7777 marks every word the import does not write.
    memset(&back.value, 0x77, sizeof(back.value));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ImportVpdMacs(path_.c_str(), &back.value));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(back.GuardsIntact());
    for (int s = 0; s < MAC_SLOTS; ++s) {
      // Slot 0 is always printed with digits; slot s only when the LAN count reaches s+1. The
      // other slots' lines hold spaces and keep 0x7777.
      bool present = s == 0 || c.lanCount >= s + 1;
      for (int w = 0; w < MAC_WORDS; ++w)
        EXPECT_EQ(back.value.Slots[s][w], present ? macs.Slots[s][w] : 0x7777) << s << " " << w;
    }
  }
}

// A blank-form dump gives nothing back and is refused.
TEST_F(VpdImportTest, BlankDumpIsRefused) {
  VpdImage erased;
  memset(&erased, 0xFF, sizeof(erased));
  testing::internal::CaptureStdout();
  // An erased record dumps the blank form: no identifier and no tags.
  DumpVpd(&erased, path_.c_str());
  testing::internal::GetCapturedStdout();
  Guarded<VpdTextFields> texts;
  SetField(texts.value.PartNumber, kOldPn);
  SetField(texts.value.PcbVersion, kOldPcb);
  SetField(texts.value.SerialNumber, kOldSn);
  testing::internal::CaptureStdout();
  // With no identifier and no tag values, the file is refused and every old value stays.
  EXPECT_FALSE(ImportVpdInfo(path_.c_str(), &texts.value));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), path_ + " is not a correct VPD file.\n");
  EXPECT_EQ(FieldText(texts.value.PartNumber), kOldPn);
  EXPECT_EQ(FieldText(texts.value.PcbVersion), kOldPcb);
  EXPECT_EQ(FieldText(texts.value.SerialNumber), kOldSn);
}

// ---- Files of any content --------------------------------------------------

// Long lines come in 79-byte pieces, each a line of its own.
TEST_F(VpdImportTest, LongLinesComeInPieces) {
  Guarded<VpdTextFields> texts;
  // The first piece holds the tag and 62 value bytes, no line feed.
  std::string value(200, 'L');
  // "Tag: PN  String: " is 17 bytes, so the first 79-byte piece holds 62 value bytes, of which the
  // part number keeps 31.
  EXPECT_TRUE(ImportTexts(kIdLine + "Tag: PN  String: " + value + "\n", texts));
  EXPECT_EQ(FieldText(texts.value.PartNumber), std::string(31, 'L'));
  // A tag in a later piece of the same line still counts.
  std::string line = std::string(79, '-') + "Tag: SN  String: LATER \n";
  EXPECT_TRUE(ImportTexts(kIdLine + line, texts));
  EXPECT_EQ(FieldText(texts.value.SerialNumber), "LATER");
  // "String: " split across two pieces is not found.
  std::string split = "Tag: V1  " + std::string(79 - 9 - 4, '-') + "String: X\n";
  // The same texts buffer serves all three imports, so the PCB version is reset to tell "not
  // found" apart.
  SetField(texts.value.PcbVersion, kOldPcb);
  EXPECT_TRUE(ImportTexts(kIdLine + split, texts));
  EXPECT_EQ(FieldText(texts.value.PcbVersion), kOldPcb);
}

// A zero byte read from the file ends the text of its piece.
TEST_F(VpdImportTest, ZeroBytesEndThePiece) {
  Guarded<VpdTextFields> texts;
  // Explicit lengths keep the zero bytes inside the strings. The last line starts with a zero
  // byte, so its tag is hidden and the part number stays "AB".
  std::string lines = kIdLine + std::string("Tag: PN  String: AB\0CD\n", 23) +
                      std::string("Tag: V1  String: \0\n", 19) + std::string("Tag: SN  String: S1\0 \n", 22) +
                      std::string("\0Tag: PN  String: HIDDEN\n", 25);
  SetField(texts.value.SerialNumber, kOldSn);
  EXPECT_TRUE(ImportTexts(lines, texts));
  EXPECT_EQ(FieldText(texts.value.PartNumber), "AB");
  EXPECT_EQ(FieldText(texts.value.PcbVersion), "");
  EXPECT_EQ(FieldText(texts.value.SerialNumber), "S1");
}

// Random bytes, tags and markers in any mix never write outside the caller's
// buffers (guard bytes here; the sanitizer build sees reads as well).
TEST_F(VpdImportTest, AnyContentStaysInsideTheBuffers) {
  const std::vector<std::string> parts = {
      "Tag: PN", "Tag: V1", "Tag: SN", "Tag: V2", "Tag: V5", "String: ", "Corvantyne Network Adapter",
      std::string(1, '\0'), "\n", "\r", " ", std::string(90, 'x'), "0x", "-", "FFFF"};
  srand(11);
  for (int round = 0; round < 200; ++round) {
    std::string content;
    // 0 to 39 pieces, so the file may also be empty.
    int pieces = rand() % 40;
    for (int i = 0; i < pieces; ++i) {
      if (rand() % 3 == 0) {
        // Any byte value, including zero, CR and LF, between the parts.
        content += (char)(rand() % 256);
      } else {
        content += parts[rand() % parts.size()];
      }
    }
    Guarded<VpdTextFields> texts;
    // The result is ignored; only guards and field bounds are checked.
    ImportTexts(content, texts);
    // The part number and PCB version always keep a zero byte within 32 and 6 bytes.
    EXPECT_LT(strnlen(texts.value.PartNumber, 32), 32u);
    EXPECT_LT(strnlen(texts.value.PcbVersion, 6), 6u);
    Guarded<MacAddressList> macs;
    ImportMacs(content, macs);
  }
}

}  // namespace
