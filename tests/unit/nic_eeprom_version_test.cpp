// EEPROM version text and the VPD-enable bit on fixture images.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nic/controller_type.h"
#include "nic/eeprom_version.h"
#include "nic/nvm_words_read.h"
#include "platform/sdk_sim/sim_control.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/sim_machine.h"
#include "tools/fixtures/sim_session.h"

using namespace quillar_fixture;

namespace {

using VersionReader = EepromVersionText *(*)(NAL_ADAPTER_HANDLE, EepromVersionText *);

// One row per version reader: the card family whose NVM layout its fixture builds, the NVM word
// holding its ETrack high half, and the printf-style message it prints when that word cannot be
// read.
struct ReaderCase {
  const char *name;
  VersionReader reader;
  const char *designation;  // a family whose words this reader reads
  uint16_t etrackHighWord;
  // Printed with the error text in place of %s; the GetEepromVersion row's message differs from
  // the other two.
  const char *etrackHighMessage;
};

// The 82599 and I210 rows share their ETrack-high message with the common version-word message, so
// for them the null-handle case below expects that same line twice.
const ReaderCase kReaders[] = {
    {"GetEepromVersion", GetEepromVersion, "X710", 46, "Read EID FAILED. Error : %s\n"},
    {"GetEepromVersionAlt1", GetEepromVersionAlt1, "82599", 46,
     "Read EEPROM version FAILED. Error : %s\n"},
    {"GetEepromVersionAlt2", GetEepromVersionAlt2, "I210", 67,
     "Read EEPROM version FAILED. Error : %s\n"},
};

// Fills the message's single %s with the error text as the reader's printf would; anything past
// 159 characters would be cut, which none of these messages reach.
std::string WithText(const char *format, const char *text) {
  char line[160];
  std::snprintf(line, sizeof(line), format, text);
  return line;
}

// The expected texts show the rule: the version word's top nibble, a dot, then its low byte as two
// upper-case hex digits, so 0x1A2B gives 1.2B and 0x6A01 gives 6.01 with the second nibble
// dropped. The ETrack halves are joined high then low, printed as 0x plus unpadded lower-case hex
// when the high half is nonzero (0x0123, 0x00A0 gives 0x12300a0), and as eight zero-padded digits
// without 0x when it is zero (0x0000, 0x1234 gives 00001234).
TEST(EepromVersion, WorkedExamplesForEveryReader) {
  struct Example {
    uint16_t version, high, low;
    const char *text;
  };
  const Example examples[] = {
      {0x6001, 0x8000, 0x3D05, "6.01 0x80003d05"}, {0x2A05, 0x0123, 0x00A0, "2.05 0x12300a0"},
      {0x3010, 0x00A0, 0x0007, "3.10 0xa00007"},   {0x1A2B, 0x0000, 0x1234, "1.2B 00001234"},
      {0x6A01, 0x1000, 0xFFFF, "6.01 0x1000ffff"},
  };
  for (const ReaderCase &r : kReaders) {
    for (const Example &e : examples) {
      SCOPED_TRACE(std::string(r.name) + " " + e.text);
      FixtureOptions options;
      options.designation = r.designation;
      options.versionWord = e.version;
      options.etrackHigh = e.high;
      options.etrackLow = e.low;
      // A new session for each pair, so the options written for one pair do not carry into the
      // next.
      SimSession session;
      NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
      ASSERT_NE(handle, nullptr);
      EepromVersionText version;
      // Filling with 0x55 makes any byte the reader leaves unwritten show up as nonzero in the
      // loop below.
      std::memset(&version, 0x55, sizeof(version));
      // The reader returns the buffer it was given.
      EXPECT_EQ(r.reader(handle, &version), &version);
      EXPECT_STREQ(version.Text, e.text);
      // All 16 bytes are written: zeros after the text.
      for (size_t i = std::strlen(e.text); i < sizeof(version.Text); i++) {
        // Streaming i names the failing byte offset in the gtest message.
        EXPECT_EQ(version.Text[i], 0) << i;
      }
    }
  }
}

// A failed ETrack-high read is reported with the reader's own message, a
// failed version word with the common one; the text is made all the same.
TEST(EepromVersion, FailedReadsAreReportedAndTheTextIsStillMade) {
  // With the ETrack high word faulted, the high half counts as zero, so the fixture's default
  // version word and low half give the zero-padded form 6.01 00003d05.
  for (const ReaderCase &r : kReaders) {
    SCOPED_TRACE(r.name);
    FixtureOptions options;
    options.designation = r.designation;
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(
        session, options, {MachineFault{PciAddress{}, "read-word", r.etrackHighWord, std::nullopt}});
    ASSERT_NE(handle, nullptr);
    EepromVersionText version;
    // Capture starts before the call so the line the reader prints is caught; each capture is read
    // once before the next begins.
    testing::internal::CaptureStdout();
    r.reader(handle, &version);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              WithText(r.etrackHighMessage, "Failed to read EEPROM or EEPROM image."));
    EXPECT_STREQ(version.Text, "6.01 00003d05");

    testing::internal::CaptureStdout();
    // A null handle fails both reads: the reader's ETrack-high message comes first, then the
    // common version message, and the text falls back to all zeros in the zero-high form.
    r.reader(nullptr, &version);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              WithText(r.etrackHighMessage, "Adapter handle is invalid") +
                  "Read EEPROM version FAILED. Error : Adapter handle is invalid\n");
    EXPECT_STREQ(version.Text, "0.00 00000000");
  }
}

// What the enable step prints when it is about to write the enable word; the write-failure test
// expects it before the failure line too.
const char *kNotice = "\nEnabling VPD_PCI_Capability.\n*** PLEASE A/C RECYCLE THE SYSTEM. ***\n";

// What one enable run leaves: the captured console, the simulator's count of 16-bit NVM writes,
// and the enable word read back afterwards, which stays 0 when the family's placement has no
// enable word.
struct EnableRun {
  std::string console;
  uint32_t wordWrites = 0;
  uint16_t enableWord = 0;  // value read back after the step
};

// Runs the import's enable step for a controller type on a fixture card.
EnableRun RunEnable(const FixtureOptions &options, int32_t type,
                    std::vector<MachineFault> faults = {}) {
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options, faults);
  EnableRun run;
  // Adding a failure instead of asserting lets the helper still return; the empty run then fails
  // the caller's checks as well.
  if (handle == nullptr) {
    ADD_FAILURE() << "no adapter";
    return run;
  }
  testing::internal::CaptureStdout();
  // A placement without a VPD area passes 0 as the area start.
  EnableVpdForController(handle, type, DescribeNvmImage(options).vpdArea.value_or(0));
  run.console = testing::internal::GetCapturedStdout();
  // Read right after the step, so the count covers the write the step made, if any.
  run.wordWrites = SimCallCount(SIM_OP_NAL_WRITE_EEPROM16);
  // The placement is built again from the same options to find the enable word's address for the
  // read-back.
  const NvmPlacement placement = DescribeNvmImage(options);
  if (placement.enableWord) NalReadEeprom16(handle, *placement.enableWord, &run.enableWord);
  return run;
}

// I210 sets bit 12 (0x0000 becomes 0x1000, 0x2C00 becomes 0x3C00) while X550, X710 and XXV710 set
// bit 0 (0x4A40 becomes 0x4A41, 0xFFFE becomes 0xFFFF); the other bits are kept, and each run
// writes once and prints the notice.
TEST(VpdEnableBit, SetsTheFamilyBitKeepingTheOthers) {
  struct Case {
    const char *designation;
    int32_t type;
    std::optional<uint16_t> wordBefore;
    uint16_t wordAfter;
  };
  const Case cases[] = {
      {"I210", CONTROLLER_I210, 0x0000, 0x1000},
      {"I210", CONTROLLER_I210, 0x2C00, 0x3C00},
      {"X550", CONTROLLER_X550, 0x4A40, 0x4A41},
      {"X710", CONTROLLER_X710, 0x0C00, 0x0C01},
      {"XXV710", CONTROLLER_XXV710, 0xFFFE, 0xFFFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.designation);
    FixtureOptions options;
    options.designation = c.designation;
    options.enableWordValue = c.wordBefore;
    EnableRun run = RunEnable(options, c.type);
    EXPECT_EQ(run.console, kNotice);
    EXPECT_EQ(run.wordWrites, 1u);
    EXPECT_EQ(run.enableWord, c.wordAfter);
  }
}

// With the family bit already set the step neither writes nor prints; the XL710 card is run as
// CONTROLLER_X710.
TEST(VpdEnableBit, AlreadySetOrNoBitMeansNoWrite) {
  for (const char *designation : {"I210", "X550", "X710", "XL710"}) {
    SCOPED_TRACE(designation);
    FixtureOptions options;
    options.designation = designation;
    options.vpdEnableSet = true;
    const int32_t type = std::string(designation) == "I210"   ? CONTROLLER_I210
                         : std::string(designation) == "X550" ? CONTROLLER_X550
                                                              : CONTROLLER_X710;
    EnableRun run = RunEnable(options, type);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.wordWrites, 0u);
  }
  // Families for which the step has no bit, plus an X710 card run as CONTROLLER_UNSUPPORTED, where
  // the type alone decides that nothing is written.
  const struct {
    const char *designation;
    int32_t type;
  } without[] = {{"X540", CONTROLLER_X540}, {"I350", CONTROLLER_I350},
                 {"82599", CONTROLLER_82599}, {"E810", CONTROLLER_E810},
                 {"E830", CONTROLLER_E830},   {"E610", CONTROLLER_E610},
                 {"X710", CONTROLLER_UNSUPPORTED}};
  for (const auto &c : without) {
    SCOPED_TRACE(c.designation);
    FixtureOptions options;
    options.designation = c.designation;
    EnableRun run = RunEnable(options, c.type);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.wordWrites, 0u);
  }
}

// The X710 class's enable word unknown: no NVM word changes (never word 0),
// and the console says why.
TEST(VpdEnableBit, UnknownEnableWordChangesNothing) {
  FixtureOptions options;
  options.designation = "X710";
  EnableRun unreadable =
      RunEnable(options, CONTROLLER_X710, {MachineFault{PciAddress{}, "read-word", 8, std::nullopt}});
  EXPECT_EQ(unreadable.console,
            "Read VPD_PCI_CAP FAILED. Error : Failed to read EEPROM or EEPROM image.\n"
            "VPD_PCI_Capability not enabled: the VPD-enable word is unknown.\n");
  EXPECT_EQ(unreadable.wordWrites, 0u);
  EXPECT_EQ(unreadable.enableWord, 0x0C00);

  // Word 8 naming word 0 (0xFF19 + 0xE7 wraps to 0) is no enable word either.
  SimSession session;
  SimMachine machine = WriteDesignationScenario(session.Dir(), options);
  NvmImage image = BuildNvmImage(options);
  image[8] = 0xFF19;
  WriteNvmImage(ImageFileName("X710"), image);
  ASSERT_EQ(session.Start(), NAL_SUCCESS);
  NAL_ADAPTER_HANDLE handle = session.Open(0);
  ASSERT_NE(handle, nullptr);
  // GetVpdPciCapWord gives 0 for the wrapped pointer, and the enable step treats that as unknown
  // instead of writing word 0.
  EXPECT_EQ(GetVpdPciCapWord(handle), 0);
  testing::internal::CaptureStdout();
  // value() holds here because the X710 fixture has a VPD area.
  EnableVpdForController(handle, CONTROLLER_X710, DescribeNvmImage(options).vpdArea.value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VPD_PCI_Capability not enabled: the VPD-enable word is unknown.\n");
  EXPECT_EQ(SimCallCount(SIM_OP_NAL_WRITE_EEPROM16), 0u);
}

// An enable word that word 8 places over the NVM's control words, the VPD
// area or a word read for other data in this run is not used; a usable one
// is written and said to be.
TEST(VpdEnableBit, EnableWordOverOtherDataIsNotUsed) {
  // Word 8 plus the bias 0xE7, taken modulo 0x10000, names the enable word: 0xFF58 gives 0x003F,
  // 0xFF61 gives 0x0048 (word 72), 0x0330 gives 0x0417, inside the VPD area that starts at 0x40A,
  // and 0x0051 gives 0x0138.
  struct Case {
    const char *what;
    uint16_t word8;
    bool lanPointerRead;  // the run read the LAN pointer (word 72) before
    const char *console;
    bool written;
  };
  const Case cases[] = {
      {"wraps onto the checksum word", 0xFF58, false,
       "VPD_PCI_Capability not enabled: the VPD-enable word 0x003F lies over other NVM data.\n",
       false},
      {"wraps onto the LAN pointer", 0xFF61, true,
       "VPD_PCI_Capability not enabled: the VPD-enable word 0x0048 lies over other NVM data.\n",
       false},
      {"inside the VPD area", 0x0330, false,
       "VPD_PCI_Capability not enabled: the VPD-enable word 0x0417 lies over other NVM data.\n",
       false},
      {"word 72, not read in this run", 0xFF61, false, kNotice, true},
      {"a word not read for other data", 0x0051, true, kNotice, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FixtureOptions options;
    options.designation = "X710";
    options.capPointer = c.word8;
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
    ASSERT_NE(handle, nullptr);
    // The record of words read is cleared so that only the optional word 72 read below counts as
    // read for other data; without that read, word 72 is a usable enable word.
    ForgetNvmWordsRead();
    uint16_t value = 0;
    if (c.lanPointerRead) ReadNvmWord(handle, 72, &value);
    testing::internal::CaptureStdout();
    // 0x40A is given as the VPD area start; the step returns whether it wrote.
    EXPECT_EQ(EnableVpdForController(handle, CONTROLLER_X710, 0x40A), c.written);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
    EXPECT_EQ(SimCallCount(SIM_OP_NAL_WRITE_EEPROM16), c.written ? 1u : 0u);
  }
}

// The word GetVpdPciCapWord names, word 8 plus the bias, must match where the fixture placed the
// XL710 enable word.
TEST(VpdEnableBit, GetVpdPciCapWordAddsTheBias) {
  FixtureOptions options;
  options.designation = "XL710";
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GetVpdPciCapWord(handle), DescribeNvmImage(options).enableWord.value());
}

// Faulting word 0x118 on reads makes EnableVpdPciCapability return a status without printing or
// writing; faulting it on writes returns a different status, with the notice printed before the
// failed write's message.
TEST(VpdEnableBit, FailedReadIsSilentFailedWriteIsReported) {
  FixtureOptions options;
  options.designation = "X550";
  {
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(
        session, options, {MachineFault{PciAddress{}, "read-word", 0x118, std::nullopt}});
    ASSERT_NE(handle, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(EnableVpdPciCapability(handle, 0x118, 0), 0xC86A2029u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SimCallCount(SIM_OP_NAL_WRITE_EEPROM16), 0u);
  }
  {
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(
        session, options, {MachineFault{PciAddress{}, "write-word", 0x118, std::nullopt}});
    ASSERT_NE(handle, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(EnableVpdPciCapability(handle, 0x118, 0), 0xC86A200Cu);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(kNotice) + "VPD_PCI_Cap enabling FAILED. Error : EEPROM write failure\n");
  }
}

}  // namespace
