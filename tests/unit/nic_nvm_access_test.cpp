// The word-by-word NVM loops against the stand-in's word faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nic/nvm_access.h"
#include "nic/nvm_words_read.h"
#include "platform/sdk_sim/sim_control.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/sim_machine.h"
#include "tools/fixtures/sim_session.h"

using namespace quillar_fixture;

namespace {

// Every loop test works on the 97 words from here, so a fault placed at kStart + n hits the
// record's word n.
constexpr uint32_t kStart = 0x700;  // the X540's VPD area
// The record length in words; buffers are sized to it, and each failing offset used below stays
// under it.
constexpr uint32_t kCount = 97;

// Options for an X540 whose VPD area holds the sample record as NVM words, so a test can compare a
// buffer with options.vpdRecord word by word; calling it again gives the words the image starts
// with.
FixtureOptions X540WithRecord() {
  FixtureOptions options;
  options.designation = "X540";
  options.vpdRecord = RecordNvmWords(SampleRecordBytes(SampleRecord{}));
  return options;
}

// With a count of zero neither loop makes a single per-word call or prints anything, and the
// buffer keeps its 0x5A5A marker, so zero words is a plain success.
TEST(NvmWordLoops, CountZeroCallsNothing) {
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, X540WithRecord());
  ASSERT_NE(handle, nullptr);
  uint16_t buffer[1] = {0x5A5A};
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReadEEpromBuffer(handle, kStart, 0, buffer), NAL_SUCCESS);
  EXPECT_EQ(WriteEEpromBuffer(handle, kStart, 0, buffer), NAL_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(SimCallCount(SIM_OP_NAL_READ_EEPROM16), 0u);
  EXPECT_EQ(SimCallCount(SIM_OP_NAL_WRITE_EEPROM16), 0u);
  EXPECT_EQ(buffer[0], 0x5A5A);
}

// Reading stops at the failing word: the words before it are read, the ones
// after it are not tried and their buffer elements stay as they were.
TEST(NvmWordLoops, ReadStopsAtTheFirstFailingWord) {
  const FixtureOptions options = X540WithRecord();
  // First, middle and last word: with failing = 40 there are 41 per-word reads, elements 0..39
  // hold the record and 41..96 keep 0x5A5A; the failing element itself is not checked.
  for (uint32_t failing : {0u, 40u, kCount - 1}) {
    SCOPED_TRACE(failing);
    SimSession session;
    NAL_ADAPTER_HANDLE handle = StartDesignation(
        session, options,
        {MachineFault{PciAddress{}, "read-word", kStart + failing, 0xC86A2029u}});
    ASSERT_NE(handle, nullptr);
    // Filled with a marker so that elements the loop never reached can be told apart from read
    // ones.
    std::vector<uint16_t> buffer(kCount, 0x5A5A);
    testing::internal::CaptureStdout();
    // The status the failing word read returns is the loop's own result, unchanged.
    EXPECT_EQ(ReadEEpromBuffer(handle, kStart, kCount, buffer.data()), 0xC86A2029u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "**** Error reading buffer in ReadEEpromBuffer(). \n");
    // One read per word up to and including the failing one; none after it.
    EXPECT_EQ(SimCallCount(SIM_OP_NAL_READ_EEPROM16), failing + 1);
    for (uint32_t i = 0; i < failing; i++) ASSERT_EQ(buffer[i], options.vpdRecord[i]) << i;
    for (uint32_t i = failing + 1; i < kCount; i++) ASSERT_EQ(buffer[i], 0x5A5A) << i;
  }
}

// Without faults the loop fills the whole buffer with the record and stays silent.
TEST(NvmWordLoops, ReadsEveryWordSilently) {
  const FixtureOptions options = X540WithRecord();
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);
  std::vector<uint16_t> buffer(kCount, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReadEEpromBuffer(handle, kStart, kCount, buffer.data()), NAL_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(buffer, options.vpdRecord);
}

TEST(NvmWordLoops, WriteStopsAtTheFirstFailingWord) {
  const uint32_t failing = 50;
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(
      session, X540WithRecord(),
      {MachineFault{PciAddress{}, "write-word", kStart + failing, std::nullopt}});
  ASSERT_NE(handle, nullptr);
  std::vector<uint16_t> record(kCount);
  for (uint32_t i = 0; i < kCount; i++) record[i] = static_cast<uint16_t>(0x1000 + i);
  // Taken from fresh options before the write, so it holds what the area held at the start.
  const std::vector<uint16_t> before = X540WithRecord().vpdRecord;

  testing::internal::CaptureStdout();
  uint32_t written = 0;
  // The fault gives no status, so the loop returns the status of the failing write; written counts
  // only the words written before it, 50 here.
  EXPECT_EQ(WriteEEpromWords(handle, kStart, kCount, record.data(), &written), 0xC86A200Cu);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "**** Error writing buffer. \n");
  EXPECT_EQ(SimCallCount(SIM_OP_NAL_WRITE_EEPROM16), failing + 1);
  EXPECT_EQ(written, failing);
  // Read back word by word: 0..49 carry the new values, while 50 (the failed one) and everything
  // after it keep the old record.
  for (uint32_t i = 0; i < kCount; i++) {
    uint16_t word = 0;
    ASSERT_EQ(NalReadEeprom16(handle, kStart + i, &word), NAL_SUCCESS);
    EXPECT_EQ(word, i < failing ? record[i] : before[i]) << i;
  }
}

// The I350 has no run write; the loop writes the 97 words on its own.
TEST(NvmWordLoops, WritesARecordWhereTheRunWriteIsMissing) {
  FixtureOptions options;
  options.designation = "I350";
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);
  const std::vector<uint16_t> record = RecordNvmWords(SampleRecordBytes(SampleRecord{}));
  // A precondition check: the run write is missing here, so the success below can come only from
  // the word loop.
  ASSERT_EQ(NalWriteEepromBuffer(handle, 0x1700, kCount, record.data()), NAL_NOT_IMPLEMENTED);
  testing::internal::CaptureStdout();
  EXPECT_EQ(WriteEEpromBuffer(handle, 0x1700, kCount, record.data()), NAL_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::vector<uint16_t> back(kCount, 0);
  // The run read confirms that all 97 words landed.
  ASSERT_EQ(NalReadEepromBuffer(handle, 0x1700, kCount, back.data()), NAL_SUCCESS);
  EXPECT_EQ(back, record);
}

// With no adapter, the first per-word call of each loop fails, its status is returned, and each
// loop prints its own line, read before write.
TEST(NvmWordLoops, NoAdapterFailsOnTheFirstWord) {
  uint16_t buffer[4] = {};
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReadEEpromBuffer(nullptr, 0, 4, buffer), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(WriteEEpromBuffer(nullptr, 0, 4, buffer), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "**** Error reading buffer in ReadEEpromBuffer(). \n"
            "**** Error writing buffer. \n");
}

// The words read for other data are kept per adapter, and a range that
// touches one of them overlaps; once more ranges were read than are kept,
// every range counts as overlapping.
TEST(NvmWordsRead, OverlapIsPerAdapterAndWordExact) {
  FixtureOptions options;
  options.designation = "X710";
  SimSession session;
  NAL_ADAPTER_HANDLE handle = StartDesignation(session, options);
  ASSERT_NE(handle, nullptr);
  // A made-up handle used only as a key; nothing was read through it, so it overlaps nothing.
  NAL_ADAPTER_HANDLE other = reinterpret_cast<NAL_ADAPTER_HANDLE>(0x10);
  // The record of words read persists across sessions, so it is cleared first to keep earlier
  // tests from making a range overlap.
  ForgetNvmWordsRead();
  uint16_t value = 0;
  uint16_t mac[3] = {};
  // Word 72 and words 0x159..0x15B are now recorded for this handle.
  ReadNvmWord(handle, 72, &value);
  ReadNvmWords(handle, 0x159, 3, mac);
  const struct {
    uint32_t offset, count;
    bool overlaps;
  } cases[] = {{0, 72, false}, {0, 73, true},  {72, 1, true},      {73, 0x159 - 73, false},
               {0x15B, 97, true}, {0x15C, 97, false}, {0x100, 0x5A, true}};
  for (const auto &c : cases) {
    EXPECT_EQ(OverlapsNvmWordsRead(handle, c.offset, c.count), c.overlaps)
        << c.offset << "+" << c.count;
  }
  EXPECT_FALSE(OverlapsNvmWordsRead(other, 72, 1));
  // Eighty more single-word reads are more than are kept, so after them even 0x7000, never read,
  // counts as overlapping.
  for (int i = 0; i < 80; i++) ReadNvmWord(handle, 0x2000 + i, &value);
  EXPECT_TRUE(OverlapsNvmWordsRead(handle, 0x7000, 1));
  // Forgetting clears the overflowed state as well as the recorded words.
  ForgetNvmWordsRead();
  EXPECT_FALSE(OverlapsNvmWordsRead(handle, 72, 1));
}

}  // namespace
