// The text dump of a VPD record: the exact file it writes for built, old,
// foreign and odd records, the file names, and typing a file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/unit/tool_run_support.h"
#include "vpd/vpd_dump.h"
#include "vpd/vpd_record.h"

namespace {

class VpdDumpTest : public ::testing::Test {
 protected:
  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Dumps and returns the file; also checks the one console line.
  std::string Dump(const VpdImage &record, bool old = false) {
    testing::internal::CaptureStdout();
    if (old) {
      DumpOldVpd(&record, path_.c_str());
    } else {
      DumpVpd(&record, path_.c_str());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), old ? "OldVPD.\n" : "VPD.\n");
    return ReadFile();
  }

  // A fresh folder per test, removed with everything in it.
  quillar_test::WorkFolder folder_;
  const std::string dir_ = folder_.Path();
  const std::string path_ = dir_ + "/VPDInfo.txt";
};

VpdImage ExampleRecord() {
  EepromVersionText version;
  memset(&version, 0, sizeof(version));
  strcpy(version.Text, "1.23 0x80001234");
  VpdTextFields texts;
  memset(&texts, 0, sizeof(texts));
  strcpy(texts.PartNumber, "NXA-322-R01");
  strcpy(texts.PcbVersion, "1.02");
  strcpy(texts.SerialNumber, "QZ21A00817");
  MacAddressList macs;
  memset(&macs, 0, sizeof(macs));
  const uint16_t lan1[3] = {0x0200, 0xA1B2, 0xC3D0};
  const uint16_t lan2[3] = {0x0200, 0xA1B2, 0xC3D1};
  memcpy(macs.Slots[0], lan1, sizeof(lan1));
  memcpy(macs.Slots[1], lan2, sizeof(lan2));
  VpdImage record;
  BuildVpdStructure(&record, &version, 2, &texts, &macs);
  return record;
}

const char kExampleDump[] =
    "ID                                 : Corvantyne Network Adapter\n"
    "Part Number       - Tag: PN  String: NXA-322-R01                     \n"
    "PCB Version       - Tag: V1  String: 1.02  \n"
    "Serial Number     - Tag: SN  String: QZ21A00817          \n"
    "EEPROM Version    - Tag: V0  String: 1.23 0x80001234\n"
    "Total LAN         - Tag: VA  String: 2\n"
    "LAN1 MAC Address  - Tag: V2  String: 0200A1B2C3D0\n"
    "LAN2 MAC Address  - Tag: V3  String: 0200A1B2C3D1\n"
    "LAN3 MAC Address  - Tag: V4  String:             \n"
    "LAN4 MAC Address  - Tag: V5  String:             \n"
    "NIC Slot Info     - Tag: VB  Type  : 0x20   Id  : 0x20\n"
    "\n";

const char kBlankDump[] =
    "ID                                 : \n"
    "Part Number       - Tag:   String: \n"
    "PCB Version       - Tag:   String: \n"
    "Serial Number     - Tag:   String: \n"
    "EEPROM Version    - Tag:   String: \n"
    "Total LAN         - Tag:   String: \n"
    "LAN1 MAC Address  - Tag:   String: \n"
    "LAN2 MAC Address  - Tag:   String: \n"
    "LAN3 MAC Address  - Tag:   String: \n"
    "LAN4 MAC Address  - Tag:   String: \n"
    "NIC Slot Info - Tag:   Type  :    Id  : \n"
    "\n";

TEST_F(VpdDumpTest, BuiltRecordGivesTheExampleFile) {
  std::string file = Dump(ExampleRecord());
  EXPECT_EQ(file, kExampleDump);
  EXPECT_EQ(file.size(), 584u);
}

// Foreign, erased or differently cased identifiers give the blank form.
// A file that is created but whose lines never reach the disk (a full disk
// refuses them at the latest when the close writes them out) is not a dump.
TEST_F(VpdDumpTest, FullDiskIsNoDump) {
  VpdImage record;
  memset(&record, 0xFF, sizeof(record));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DumpVpd(&record, "/dev/full"));
  EXPECT_FALSE(DumpOldVpd(&record, "/dev/full"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "VPD.\nOldVPD.\n");
}

TEST_F(VpdDumpTest, OtherIdentifierGivesBlankForm) {
  VpdImage lowerCase = ExampleRecord();
  memcpy(lowerCase.Bytes + 3, "corvantyne network adapter", 26);
  VpdImage erased;
  memset(&erased, 0xFF, sizeof(erased));
  VpdImage zeros;
  memset(&zeros, 0, sizeof(zeros));
  VpdImage cutShort = ExampleRecord();
  cutShort.Bytes[3 + 25] = 0;  // "Corvantyne Network Adapte"
  for (const VpdImage *record : {&lowerCase, &erased, &zeros, &cutShort}) {
    EXPECT_EQ(Dump(*record), kBlankDump);
  }
}

// The old layout: a 16-byte part number and every later field 16 bytes
// earlier.
TEST_F(VpdDumpTest, OldLayoutReadsShiftedFields) {
  VpdImage r;
  memset(&r, 0, sizeof(r));
  memcpy(r.Bytes + 3, "Corvantyne Network Adapter", 26);
  auto put = [&](int keyword, const char *tag, int data, const std::string &value) {
    memcpy(r.Bytes + keyword, tag, 2);
    r.Bytes[keyword + 2] = (uint8_t)value.size();
    memcpy(r.Bytes + data, value.data(), value.size());
  };
  put(32, "PN", 35, "OLD-PART-NUMBER1");
  put(51, "V0", 54, "1.10 0x800004a1");
  put(69, "V1", 72, "A01   ");
  put(78, "SN", 81, "SER123              ");
  put(101, "VA", 104, "4");
  put(105, "V2", 108, "001B21000001");
  put(120, "V3", 123, "001B21000002");
  put(135, "V4", 138, "001B21000003");
  put(150, "V5", 153, "001B21000004");
  put(172, "VB", 175, "\xAB\x05");
  r.Bytes[51] = 'V';  // the byte after the 16-character part number is not part of it
  std::string expected =
      "ID                                 : Corvantyne Network Adapter\n"
      "Part Number       - Tag: PN  String: OLD-PART-NUMBER1\n"
      "PCB Version       - Tag: V1  String: A01   \n"
      "Serial Number     - Tag: SN  String: SER123              \n"
      "EEPROM Version    - Tag: V0  String: 1.10 0x800004a1\n"
      "Total LAN         - Tag: VA  String: 4\n"
      "LAN1 MAC Address  - Tag: V2  String: 001B21000001\n"
      "LAN2 MAC Address  - Tag: V3  String: 001B21000002\n"
      "LAN3 MAC Address  - Tag: V4  String: 001B21000003\n"
      "LAN4 MAC Address  - Tag: V5  String: 001B21000004\n"
      "NIC Slot Info     - Tag: VB  Type  : 0xab   Id  : 0x05\n"
      "\n";
  EXPECT_EQ(Dump(r, /*old=*/true), expected);
}

// Values are the record's bytes: cut at a zero byte, never longer than their
// field, never read as a format, and the Type and Id bytes in lower-case hex.
TEST_F(VpdDumpTest, ValuesAreCopiedByteForByte) {
  VpdImage r = ExampleRecord();
  memset(r.Bytes + 35, ' ', 32);
  memcpy(r.Bytes + 35, "%s%n%d\\n%%", 10);         // part number with format characters
  memset(r.Bytes + 88, 0, 6);                        // empty PCB version
  memcpy(r.Bytes + 97, "AB\0CD", 5);                 // serial number cut at the zero
  memset(r.Bytes + 124, 'F', 12);                    // V2 runs right up to V3's keyword
  r.Bytes[191] = 0xAB;
  r.Bytes[192] = 0x05;
  std::string file = Dump(r);
  EXPECT_NE(file.find("Part Number       - Tag: PN  String: %s%n%d\\n%%                      \n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("PCB Version       - Tag: V1  String: \n"), std::string::npos);
  EXPECT_NE(file.find("Serial Number     - Tag: SN  String: AB\n"), std::string::npos);
  EXPECT_NE(file.find("LAN1 MAC Address  - Tag: V2  String: FFFFFFFFFFFF\n"), std::string::npos);
  EXPECT_NE(file.find("NIC Slot Info     - Tag: VB  Type  : 0xab   Id  : 0x05\n"), std::string::npos);
  EXPECT_EQ(file.find('\r'), std::string::npos);
}

// The slot type and id bytes: two lower-case hex digits each, a byte below
// 0x10 with its leading zero, in the current and in the old layout.
struct SlotCase {
  uint8_t type, id;
  const char *shown;  // the end of the slot line
};

TEST_F(VpdDumpTest, SlotBytesShowAsTwoHexDigits) {
  const SlotCase cases[] = {
      {0x00, 0x00, "Type  : 0x00   Id  : 0x00\n"},
      {0x05, 0xAB, "Type  : 0x05   Id  : 0xab\n"},
      {0xAB, 0x05, "Type  : 0xab   Id  : 0x05\n"},
      {0x0F, 0x10, "Type  : 0x0f   Id  : 0x10\n"},
      {0x10, 0x0F, "Type  : 0x10   Id  : 0x0f\n"},
      {0x01, 0xFF, "Type  : 0x01   Id  : 0xff\n"},
  };
  for (const SlotCase &c : cases) {
    SCOPED_TRACE(c.shown);
    VpdImage current = ExampleRecord();
    current.Bytes[191] = c.type;
    current.Bytes[192] = c.id;
    EXPECT_NE(Dump(current).find(std::string("NIC Slot Info     - Tag: VB  ") + c.shown),
              std::string::npos);
    VpdImage old = ExampleRecord();
    old.Bytes[175] = c.type;
    old.Bytes[176] = c.id;
    EXPECT_NE(Dump(old, /*old=*/true).find(c.shown), std::string::npos);
  }
}

// A record of any bytes behind a good identifier: twelve lines whose values
// are exactly the field bytes (no zero bytes or line feeds in them here).
TEST_F(VpdDumpTest, ArbitraryBytesStayWithinTheirFields) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    VpdImage r;
    srand(seed);
    for (auto &b : r.Bytes) b = (uint8_t)(1 + rand() % 255);
    for (auto &b : r.Bytes) if (b == '\n') b = '\t';
    memcpy(r.Bytes + 3, "Corvantyne Network Adapter", 26);
    std::string file = Dump(r);
    std::string pn(reinterpret_cast<char *>(r.Bytes + 35), 32);
    std::string line2 = "Part Number       - Tag: " + std::string(reinterpret_cast<char *>(r.Bytes + 32), 2) +
                        "  String: " + pn + "\n";
    EXPECT_NE(file.find(line2), std::string::npos) << seed;
    size_t lines = 0;
    for (char c : file) lines += c == '\n';
    EXPECT_EQ(lines, 12u) << seed;
  }
}

TEST_F(VpdDumpTest, UnwritableFileIsPassedOverSilently) {
  VpdImage r = ExampleRecord();
  std::string bad = std::string(dir_) + "/no/such/dir/VPDInfo.txt";
  testing::internal::CaptureStdout();
  DumpVpd(&r, bad.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "VPD.\n");
}

TEST(VpdFileNames, FixedNamesInSeparateStaticBuffers) {
  const char *first = VpdInfoFileName();
  EXPECT_STREQ(first, "VPDInfo.txt");
  EXPECT_EQ(VpdInfoFileName(), first);
  const char *second = VpdInfo2FileName();
  EXPECT_STREQ(second, "VPDInfo2.txt");
  EXPECT_NE(static_cast<const void *>(first), static_cast<const void *>(second));
  EXPECT_STREQ(first, "VPDInfo.txt");
}

TEST_F(VpdDumpTest, TypeFilePrintsWholeFile) {
  std::string content = std::string(100, 'x') + "\n%s %d\nlast line without LF";
  {
    std::ofstream out(path_, std::ios::binary);
    out << content;
  }
  testing::internal::CaptureStdout();
  TypeFile(path_.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), content);

  testing::internal::CaptureStdout();
  TypeFile((std::string(dir_) + "/missing.txt").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
