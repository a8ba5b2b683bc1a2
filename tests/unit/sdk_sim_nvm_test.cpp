// The SDK stand-in's NVM operations: statuses, run write availability, write
// staging against write-through, the checksum rule, faults, fault-call and
// the stats file.
#include <signal.h>
#include <sys/resource.h>

#include "tests/unit/sim_test_support.h"

namespace sim_test {
namespace {

// Fixture whose helper writes a one-function machine at 0000:01:00.0 and a pattern image sized to
// the family, then opens a handle on it; the tests drive the NVM calls through that handle.
class SdkSimNvm : public SimTest {
 protected:
  // One function of the family at 0000:01:00.0 with a full pattern image.
  NAL_ADAPTER_HANDLE OpenFamily(const char *designation, const std::string &faults = "") {
    Machine(FunctionLine("0000:01:00.0", designation, "nvm.bin") + faults);
    // The image is sized to the family's full NVM. Word i holds the base plus i, cut to 16 bits:
    // with base 0x1000, word 0x3FFF holds 0x4FFF.
    WriteImage("nvm.bin", PatternImage(Family(designation).NvmWords, 0x1000));
    // Open() runs after Machine and WriteImage, so the new machine text and image are in place
    // when it scans.
    return Open();
  }
};

TEST_F(SdkSimNvm, StatusesBeforeTheFamily) {
  NAL_ADAPTER_HANDLE handle = OpenFamily("X540");  // 0x4000 words, run write
  ASSERT_NE(handle, nullptr);
  UINT16 value = 0x7777;
  UINT16 buffer[4] = {0x7777, 0x7777, 0x7777, 0x7777};
  // Each call runs while the array is built, in order, before any expectation is checked. X540 has
  // 0x4000 words, so 0x3FFF with count 2 reaches 0x4000 and is rejected. 0xFFFFFFFF with count 2
  // wraps to 1 in 32-bit sums and must be rejected too. A null handle wins over a null value or
  // buffer.
  struct Case {
    const char *What;
    NAL_STATUS Got;
    NAL_STATUS Expected;
  } cases[] = {
      {"read null handle", NalReadEeprom16(nullptr, 0, &value), NAL_INVALID_ADAPTER_HANDLE},
      {"read null handle, null value", NalReadEeprom16(nullptr, 0, nullptr),
       NAL_INVALID_ADAPTER_HANDLE},
      {"read null value", NalReadEeprom16(handle, 0, nullptr), NAL_INVALID_PARAMETER},
      {"read past end", NalReadEeprom16(handle, 0x4000, &value), NAL_EEPROM_BAD_INDEX},
      {"run read null handle", NalReadEepromBuffer(nullptr, 0, 1, buffer),
       NAL_INVALID_ADAPTER_HANDLE},
      {"run read null buffer", NalReadEepromBuffer(handle, 0, 1, nullptr), NAL_INVALID_PARAMETER},
      {"run read count 0", NalReadEepromBuffer(handle, 0, 0, buffer), NAL_INVALID_PARAMETER},
      {"run read reaching past end", NalReadEepromBuffer(handle, 0x3FFF, 2, buffer),
       NAL_EEPROM_BAD_INDEX},
      {"run read wrapping offset", NalReadEepromBuffer(handle, 0xFFFFFFFF, 2, buffer),
       NAL_EEPROM_BAD_INDEX},
      {"write null handle", NalWriteEeprom16(nullptr, 0, 1), NAL_INVALID_ADAPTER_HANDLE},
      {"write past end", NalWriteEeprom16(handle, 0x4000, 1), NAL_EEPROM_BAD_INDEX},
      {"run write null handle", NalWriteEepromBuffer(nullptr, 0, 1, buffer),
       NAL_INVALID_ADAPTER_HANDLE},
      {"run write null buffer", NalWriteEepromBuffer(handle, 0, 1, nullptr),
       NAL_INVALID_PARAMETER},
      {"run write count 0", NalWriteEepromBuffer(handle, 0, 0, buffer), NAL_INVALID_PARAMETER},
      {"run write reaching past end", NalWriteEepromBuffer(handle, 0x3FFE, 4, buffer),
       NAL_EEPROM_BAD_INDEX},
      {"checksum null handle", NalUpdateEepromChecksum(nullptr), NAL_INVALID_ADAPTER_HANDLE},
      {"last word", NalReadEeprom16(handle, 0x3FFF, &value), NAL_SUCCESS},
  };
  for (const Case &c : cases) EXPECT_EQ(c.Got, c.Expected) << c.What;
  // Every earlier read failed and left value at 0x7777, so only the final read of the last word
  // sets it, to 0x1000 + 0x3FFF.
  EXPECT_EQ(value, static_cast<UINT16>(0x1000 + 0x3FFF));
  // None of the failing run reads stored anything into the buffer.
  EXPECT_EQ(buffer[0], 0x7777);
  // None of the rejected writes stored a word.
  EXPECT_EQ(SimNvmWordsWritten(), 0u);
}

TEST_F(SdkSimNvm, ReleasedHandleFailsEveryOperation) {
  NAL_ADAPTER_HANDLE handle = OpenFamily("X550");
  ASSERT_NE(handle, nullptr);
  // CudlReleaseAdapter reports success as 0. After it, the handle still held in the local variable
  // must be refused by every call below, vendor information included.
  ASSERT_EQ(CudlReleaseAdapter(List), 0u);
  UINT16 value = 0;
  UINT16 buffer[2] = {0, 0};
  EXPECT_EQ(NalReadEeprom16(handle, 0, &value), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(NalReadEepromBuffer(handle, 0, 2, buffer), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(NalWriteEeprom16(handle, 0, 1), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(NalWriteEepromBuffer(handle, 0, 2, buffer), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(NalUpdateEepromChecksum(handle), NAL_INVALID_ADAPTER_HANDLE);
  NAL_VENDOR_INFO info;
  EXPECT_EQ(NalGetVendorInformation(handle, &info), NAL_INVALID_ADAPTER_HANDLE);
}

// Per family: run write, staging, image size; the checksum rule after a write.
TEST_F(SdkSimNvm, EveryFamilyStagesOrWritesThrough) {
  // Each iteration frees the previous family's list and initializes a new session with a firmware
  // object that lives only for this iteration, so each family gets a new handle.
  for (const SimFamily &family : kSimFamilies) {
    SCOPED_TRACE(family.Designation);
    CudlFreeAdapterList(&List);
    FakeFirmware firmware(true);
    ASSERT_EQ(NalInitializeOs(nullptr, firmware.Table()), NAL_SUCCESS);
    NAL_ADAPTER_HANDLE handle = OpenFamily(family.Designation);
    ASSERT_NE(handle, nullptr);
    // Snapshot of the file before any write, used to build the expected contents.
    const std::vector<uint16_t> before = ReadImage("nvm.bin");

    const UINT16 run[3] = {0xA1A1, 0xA2A2, 0xA3A3};
    // Families without run write answer NAL_NOT_IMPLEMENTED and store none of the three words. The
    // single-word write below must succeed in every family.
    NAL_STATUS runStatus = NalWriteEepromBuffer(handle, 0x200, 3, run);
    EXPECT_EQ(runStatus, family.HasRunWrite ? NAL_SUCCESS : NAL_NOT_IMPLEMENTED);
    ASSERT_EQ(NalWriteEeprom16(handle, 0x100, 0xBEEF), NAL_SUCCESS);

    UINT16 value = 0;
    ASSERT_EQ(NalReadEeprom16(handle, 0x100, &value), NAL_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);  // reads see staged words too
    UINT16 readRun[3] = {0, 0, 0};
    ASSERT_EQ(NalReadEepromBuffer(handle, 0x200, 3, readRun), NAL_SUCCESS);
    // Without run write, word 0x201 still reads as it was before the test.
    EXPECT_EQ(readRun[1], family.HasRunWrite ? 0xA2A2 : before[0x201]);

    // Expected contents after every write has reached the file: the single word always, the run
    // only where run write exists.
    std::vector<uint16_t> written = before;
    written[0x100] = 0xBEEF;
    if (family.HasRunWrite) {
      written[0x200] = 0xA1A1;
      written[0x201] = 0xA2A2;
      written[0x202] = 0xA3A3;
    }
    // Staging families leave the file untouched until the checksum update. Write-through families
    // already hold the writes in the file.
    EXPECT_EQ(ReadImage("nvm.bin"), family.StagesWrites ? before : written);

    // The checksum update commits any staged words and rewrites word 0x3F.
    ASSERT_EQ(NalUpdateEepromChecksum(handle), NAL_SUCCESS);
    std::vector<uint16_t> after = ReadImage("nvm.bin");
    // The committed file has exactly the family's word count.
    ASSERT_EQ(after.size(), family.NvmWords);
    // Word 0x3F is set so that WordSum over the committed image comes to 0xBABA.
    EXPECT_EQ(WordSum(after), 0xBABA);
    // Word 0x3F may be the only difference, so it is copied over before the whole image is
    // compared.
    written[0x3F] = after[0x3F];
    EXPECT_EQ(after, written);
    // A read after the commit sees the new checksum word.
    ASSERT_EQ(NalReadEeprom16(handle, 0x3F, &value), NAL_SUCCESS);
    EXPECT_EQ(value, after[0x3F]);
  }
}

// Ports 0 and 1 share card.bin. The third function has its own file with the same contents, so
// staging is shown to follow the image file and not the family.
TEST_F(SdkSimNvm, StagedWordsAreSharedByPortsAndLostAtExit) {
  Machine(FunctionLine("0000:01:00.0", "E810", "card.bin") +
          FunctionLine("0000:01:00.1", "E810", "card.bin") +
          FunctionLine("0000:02:00.0", "E810", "other.bin"));
  const std::vector<uint16_t> image = PatternImage(0x8000, 0x2222);
  WriteImage("card.bin", image);
  WriteImage("other.bin", image);
  NAL_ADAPTER_HANDLE port0 = Open(0);
  NAL_ADAPTER_HANDLE port1 = Open(1);
  NAL_ADAPTER_HANDLE other = Open(2);
  // The word is staged through port 0, and port 0 is then released. Port 1 still reads 0x5555, so
  // the staged word outlives the handle that wrote it.
  ASSERT_EQ(NalWriteEeprom16(port0, 0x300, 0x5555), NAL_SUCCESS);
  ASSERT_EQ(CudlReleaseAdapter(CudlGetAdapterByIndex(List, 0)), 0u);
  UINT16 value = 0;
  ASSERT_EQ(NalReadEeprom16(port1, 0x300, &value), NAL_SUCCESS);
  EXPECT_EQ(value, 0x5555);
  ASSERT_EQ(NalReadEeprom16(other, 0x300, &value), NAL_SUCCESS);
  // other.bin is a separate image and does not see the staged word.
  EXPECT_EQ(value, image[0x300]);

  // Exiting without a checksum update drops the staged word. card.bin is unchanged, and a new
  // session reads the original word through port 1.
  CudlFreeAdapterList(&List);
  EXPECT_EQ(NalExitOs(), NAL_SUCCESS);
  EXPECT_EQ(ReadImage("card.bin"), image);
  FakeFirmware firmware(true);
  ASSERT_EQ(NalInitializeOs(nullptr, firmware.Table()), NAL_SUCCESS);
  ASSERT_EQ(NalReadEeprom16(Open(1), 0x300, &value), NAL_SUCCESS);
  EXPECT_EQ(value, image[0x300]);
}

TEST_F(SdkSimNvm, ShortOrMissingImageReadsErasedAndIsWrittenBackWhole) {
  Machine(FunctionLine("0000:01:00.0", "I210", "short.bin") +   // stages writes
          FunctionLine("0000:02:00.0", "I350", "missing.bin"));  // writes through
  // Three bytes are read little-endian: word 0 is 0x1234. The lone 0x78 becomes the low byte of
  // word 1 with an erased 0xFF high byte, giving 0xFF78. Every later word reads 0xFFFF.
  WriteFile("short.bin", std::string("\x34\x12\x78", 3));  // one word and a half
  NAL_ADAPTER_HANDLE staged = Open(0);
  NAL_ADAPTER_HANDLE through = Open(1);
  UINT16 words[3] = {0, 0, 0};
  ASSERT_EQ(NalReadEepromBuffer(staged, 0, 3, words), NAL_SUCCESS);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0xFF78);
  EXPECT_EQ(words[2], 0xFFFF);
  // The missing file reads as erased. I350 has 0x2000 words, so 0x1FFF is its last word.
  ASSERT_EQ(NalReadEeprom16(through, 0x1FFF, &words[0]), NAL_SUCCESS);
  EXPECT_EQ(words[0], 0xFFFF);

  // The commit writes the I210 image back at its full 0x1000 words, keeping the bytes it had.
  ASSERT_EQ(NalUpdateEepromChecksum(staged), NAL_SUCCESS);
  std::vector<uint16_t> image = ReadImage("short.bin");
  ASSERT_EQ(image.size(), 0x1000u);
  EXPECT_EQ(image[0], 0x1234);
  EXPECT_EQ(WordSum(image), 0xBABA);

  // A write-through write creates the missing file at the family's full 0x2000 words. Untouched
  // words are stored erased.
  ASSERT_EQ(NalWriteEeprom16(through, 5, 0x0505), NAL_SUCCESS);
  image = ReadImage("missing.bin");
  ASSERT_EQ(image.size(), 0x2000u);
  EXPECT_EQ(image[5], 0x0505);
  EXPECT_EQ(image[6], 0xFFFF);
}

// While it lives, files of this process cannot grow beyond `bytes`: a write
// past that fails as on a full disk (the signal it would raise is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with an
    // error instead of ending the process.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is changed. The saved pair is put back whole in the destructor.
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is restored before the handler, so no oversized write can raise SIGXFSZ with its
    // default action while the limit is still low.
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  // Limits in force before the constructor ran.
  rlimit previous_{};
  // Handler for SIGXFSZ before the constructor ran.
  void (*previousHandler_)(int) = nullptr;
};

// A short image file is written back whole at its first commit. When that
// cannot be done (the disk fills up on the way), the commit fails and the
// file keeps exactly its old bytes, for a staging and a write-through family.
TEST_F(SdkSimNvm, FailedCommitOfShortImageLeavesTheFileAsItWas) {
  const std::string old("\x34\x12\x78\x56\x9A", 5);
  Machine(FunctionLine("0000:01:00.0", "I210", "staged.bin") +
          FunctionLine("0000:02:00.0", "I350", "through.bin"));
  WriteFile("staged.bin", old);
  WriteFile("through.bin", old);
  NAL_ADAPTER_HANDLE staged = Open(0);
  NAL_ADAPTER_HANDLE through = Open(1);
  {
    // 1024 bytes is far below the whole images (I210 is 0x1000 words, 8192 bytes; I350 is 0x2000
    // words), so each whole-image write-back fails.
    FileSizeLimit limit(1024);
    // The staged write touches no file and succeeds. The failure only shows at the commit.
    ASSERT_EQ(NalWriteEeprom16(staged, 5, 0x0505), NAL_SUCCESS);
    EXPECT_EQ(NalUpdateEepromChecksum(staged), NAL_EEPROM_WRITE_FAILED);
    // Write-through fails at the write itself, because it must write the short file back whole.
    EXPECT_EQ(NalWriteEeprom16(through, 5, 0x0505), NAL_EEPROM_WRITE_FAILED);
  }
  // Neither failed write-back truncated or partly rewrote the 5-byte files.
  EXPECT_EQ(ReadFile("staged.bin"), old);
  EXPECT_EQ(ReadFile("through.bin"), old);

  // With room again, the same commit writes the whole image.
  ASSERT_EQ(NalUpdateEepromChecksum(staged), NAL_SUCCESS);
  // Once the limit is lifted, the retried commit writes the full I210 image.
  EXPECT_EQ(ReadImage("staged.bin").size(), Family("I210").NvmWords);
}

// With no writes pending, the checksum update of a write-through family changes only word 0x3F.
TEST_F(SdkSimNvm, ChecksumOfWriteThroughFamilyRewritesOnlyWord3F) {
  NAL_ADAPTER_HANDLE handle = OpenFamily("82599");
  ASSERT_NE(handle, nullptr);
  std::vector<uint16_t> before = ReadImage("nvm.bin");
  ASSERT_EQ(NalUpdateEepromChecksum(handle), NAL_SUCCESS);
  std::vector<uint16_t> after = ReadImage("nvm.bin");
  EXPECT_EQ(WordSum(after), 0xBABA);
  before[0x3F] = after[0x3F];
  EXPECT_EQ(after, before);
}

struct FaultCase {
  const char *Line;  // fault line for 0000:01:00.0
  // Expected status of reading word 0x10. When it fails, the value passed in must stay untouched.
  NAL_STATUS Read16;
  // Reading word 0x11. The offset in "read-word 10" is taken as hex, so it hits 0x10 and not 0x11,
  // exactly as "read-word 0x10" does.
  NAL_STATUS Read16Other;
  // Expected status of the two-word run read at 0x10. For run faults the optional token is a
  // status: "read-run 1" makes the run read return 1.
  NAL_STATUS ReadRun;
  // Expected status of writing 0xAAAA to word 0x10. The default write fault status is 0xC86A200C,
  // and a trailing token replaces it.
  NAL_STATUS Write16;
  // Expected status of writing 0xBBBB to word 0x11, next to the fault word.
  NAL_STATUS Write16Other;
  // Expected status of the two-word run write at 0x20.
  NAL_STATUS WriteRun;
  // Expected status of the checksum update that ends the case.
  NAL_STATUS Checksum;
};

TEST_F(SdkSimNvm, FunctionFaults) {
  const NAL_STATUS ok = NAL_SUCCESS;
  const FaultCase cases[] = {
      {"read-word 10", 0xC86A2029, ok, ok, ok, ok, ok, ok},
      {"read-word 0x10 C86A0003", 0xC86A0003, ok, ok, ok, ok, ok, ok},
      {"write-word 10", ok, ok, ok, 0xC86A200C, ok, ok, ok},
      {"write-word 10 c86a203e", ok, ok, ok, 0xC86A203E, ok, ok, ok},
      {"read-run", ok, ok, 0xC86A2029, ok, ok, ok, ok},
      {"read-run 1", ok, ok, 1, ok, ok, ok, ok},
      {"write-run", ok, ok, ok, ok, ok, 0xC86A200C, ok},
      {"checksum", ok, ok, ok, ok, ok, ok, 0xC86A200C},
      {"checksum C86A2043", ok, ok, ok, ok, ok, ok, 0xC86A2043},
  };
  // Each case starts a new session, so one case's fault line and staged words do not reach the
  // next.
  for (const FaultCase &c : cases) {
    SCOPED_TRACE(c.Line);
    CudlFreeAdapterList(&List);
    FakeFirmware firmware(true);
    ASSERT_EQ(NalInitializeOs(nullptr, firmware.Table()), NAL_SUCCESS);
    NAL_ADAPTER_HANDLE handle =
        OpenFamily("E610", std::string("fault 0000:01:00.0 ") + c.Line + "\n");
    ASSERT_NE(handle, nullptr);
    const std::vector<uint16_t> image = ReadImage("nvm.bin");
    UINT16 value = 0x7777;
    EXPECT_EQ(NalReadEeprom16(handle, 0x10, &value), c.Read16);
    EXPECT_EQ(value, c.Read16 == ok ? image[0x10] : 0x7777);
    EXPECT_EQ(NalReadEeprom16(handle, 0x11, &value), c.Read16Other);
    UINT16 run[2] = {0x7777, 0x7777};
    EXPECT_EQ(NalReadEepromBuffer(handle, 0x10, 2, run), c.ReadRun);
    EXPECT_EQ(run[0], c.ReadRun == ok ? image[0x10] : 0x7777);

    EXPECT_EQ(NalWriteEeprom16(handle, 0x10, 0xAAAA), c.Write16);
    EXPECT_EQ(NalWriteEeprom16(handle, 0x11, 0xBBBB), c.Write16Other);
    // The read fault persists on the re-read. When the word is readable, it shows 0xAAAA only if
    // the write succeeded.
    ASSERT_EQ(NalReadEeprom16(handle, 0x10, &value), c.Read16);
    if (c.Read16 == ok) {
      EXPECT_EQ(value, c.Write16 == ok ? 0xAAAA : image[0x10]);
    }
    const UINT16 words[2] = {0xCCCC, 0xDDDD};
    EXPECT_EQ(NalWriteEepromBuffer(handle, 0x20, 2, words), c.WriteRun);
    // A failed run write stores nothing. Word 0x21 keeps its old value even though only the run as
    // a whole was faulted.
    ASSERT_EQ(NalReadEeprom16(handle, 0x21, &value), ok);
    EXPECT_EQ(value, c.WriteRun == ok ? 0xDDDD : image[0x21]);

    EXPECT_EQ(NalUpdateEepromChecksum(handle), c.Checksum);
    std::vector<uint16_t> after = ReadImage("nvm.bin");
    if (c.Checksum == ok) {
      EXPECT_EQ(WordSum(after), 0xBABA);
    } else {
      // The checksum fault cases let the earlier writes succeed, yet the file equals the original.
      // This shows E610 stages writes, and that a failed update commits none of them.
      EXPECT_EQ(after, image);  // nothing committed
      // Word 0x3F still reads its old value, so the failed update changed no checksum word.
      ASSERT_EQ(NalReadEeprom16(handle, 0x3F, &value), ok);
      EXPECT_EQ(value, image[0x3F]);
    }
  }
}

// A run write that covers the fault word stores the words before it exactly
// as a whole run would (written through, or staged until the checksum update)
// and fails; runs next to the word are written whole.
TEST_F(SdkSimNvm, WriteRunStopsAtItsWord) {
  // Here the first token is the fault word, again in hex: "128" is 0x128. An optional status
  // follows it, and the default is 0xC86A200C.
  const struct {
    const char *Designation;
    const char *Fault;
    NAL_STATUS Status;
  } cases[] = {
      {"82599", "write-run-stops 128", 0xC86A200C},            // writes through
      {"X540", "write-run-stops 0x128 C86A203E", 0xC86A203E},  // stages
  };
  const UINT32 offset = 0x100;
  // The run covers 0x100 to 0x160. The fault word 0x128 lies 0x28, that is 40, words in, so
  // exactly 40 words are stored.
  const UINT32 stored = 40;  // words before the fault word 0x128
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Designation);
    CudlFreeAdapterList(&List);
    FakeFirmware firmware(true);
    ASSERT_EQ(NalInitializeOs(nullptr, firmware.Table()), NAL_SUCCESS);
    NAL_ADAPTER_HANDLE handle =
        OpenFamily(c.Designation, std::string("fault 0000:01:00.0 ") + c.Fault + "\n");
    ASSERT_NE(handle, nullptr);
    const bool staged = Family(c.Designation).StagesWrites;
    const std::vector<uint16_t> image = ReadImage("nvm.bin");
    std::vector<UINT16> run(97);
    for (UINT32 i = 0; i < run.size(); ++i) run[i] = static_cast<UINT16>(0xA000 + i);

    // The call fails as a whole, yet the word counter records the 40 words it stored.
    EXPECT_EQ(NalWriteEepromBuffer(handle, offset, 97, run.data()), c.Status);
    EXPECT_EQ(SimNvmWordsWritten(), stored);
    std::vector<uint16_t> expected = image;
    for (UINT32 i = 0; i < stored; ++i) expected[offset + i] = run[i];
    // Every word of the run reads back: the first 40 new, and from 0x128 on the old ones.
    for (UINT32 i = 0; i < run.size(); ++i) {
      UINT16 value = 0;
      ASSERT_EQ(NalReadEeprom16(handle, offset + i, &value), NAL_SUCCESS);
      EXPECT_EQ(value, expected[offset + i]) << "word " << offset + i;
    }
    // A staging family leaves the file as it was. A write-through family already holds the 40
    // words.
    EXPECT_EQ(ReadImage("nvm.bin"), staged ? image : expected);

    // The runs that end just before the word and start just after it.
    const UINT16 before[4] = {0xB0B0, 0xB1B1, 0xB2B2, 0xB3B3};
    const UINT16 after[4] = {0xC0C0, 0xC1C1, 0xC2C2, 0xC3C3};
    // 0x124 to 0x127 ends just before 0x128, and 0x129 to 0x12C starts just after it. Both
    // succeed, so 8 more words are counted.
    EXPECT_EQ(NalWriteEepromBuffer(handle, 0x124, 4, before), NAL_SUCCESS);
    EXPECT_EQ(NalWriteEepromBuffer(handle, 0x129, 4, after), NAL_SUCCESS);
    EXPECT_EQ(SimNvmWordsWritten(), stored + 8);
    for (UINT32 i = 0; i < 4; ++i) {
      expected[0x124 + i] = before[i];
      expected[0x129 + i] = after[i];
    }
    // The commit writes all stored words for both families. Only the checksum word is copied
    // before comparing.
    ASSERT_EQ(NalUpdateEepromChecksum(handle), NAL_SUCCESS);
    const std::vector<uint16_t> committed = ReadImage("nvm.bin");
    ASSERT_EQ(committed.size(), expected.size());
    expected[0x3F] = committed[0x3F];
    EXPECT_EQ(committed, expected);
  }
}

TEST_F(SdkSimNvm, FaultsApplyOnlyToTheirFunction) {
  // Both ports share card.bin, but the fault lines name only function 0000:01:00.1.
  Machine(FunctionLine("0000:01:00.0", "X710", "card.bin") +
          FunctionLine("0000:01:00.1", "X710", "card.bin") +
          "fault 0000:01:00.1 read-word 0\nfault 0000:01:00.1 checksum C86A0A02\n");
  UINT16 value;
  NAL_ADAPTER_HANDLE port0 = Open(0);
  NAL_ADAPTER_HANDLE port1 = Open(1);
  EXPECT_EQ(NalReadEeprom16(port0, 0, &value), NAL_SUCCESS);
  EXPECT_EQ(NalReadEeprom16(port1, 0, &value), NAL_EEPROM_READ_FAILED);
  // The checksum fault status 0xC86A0A02 comes back as NAL_AQ_COMMAND_FAILED.
  EXPECT_EQ(NalUpdateEepromChecksum(port1), NAL_AQ_COMMAND_FAILED);
  // Port 0 still commits, although it uses the same image file as the faulted port.
  EXPECT_EQ(NalUpdateEepromChecksum(port0), NAL_SUCCESS);
}

// Every counted call takes the next number whatever its outcome. A fault line's optional status
// replaces the default for that call.
TEST_F(SdkSimNvm, FaultCallFailsTheKthStatusCall) {
  // Calls: 1 scan, 2 open, 3 vendor info, 4 name, 5 read, 6 read, 7 open, 8 checksum.
  Machine(FunctionLine("0000:01:00.0", "X540", "nvm.bin") +
          "fault-call 5\nfault-call 6 C86A0003\nfault-call 0x7\nfault-call 8\n");
  WriteImage("nvm.bin", PatternImage(0x4000, 0));
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  ASSERT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, List), NAL_SUCCESS);
  NAL_ADAPTER_HANDLE handle = CudlGetAdapterHandle(List);
  NAL_VENDOR_INFO info;
  EXPECT_EQ(NalGetVendorInformation(handle, &info), NAL_SUCCESS);
  char name[49];
  UINT32 size = sizeof(name);
  EXPECT_EQ(NalGetDeviceName(&List->DeviceLocation, name, &size), NAL_SUCCESS);
  UINT16 value = 0x7777;
  // Call 5 fails with the read default, and call 6 fails with the given 0xC86A0003 as
  // NAL_NOT_IMPLEMENTED. Neither touches value.
  EXPECT_EQ(NalReadEeprom16(handle, 1, &value), NAL_EEPROM_READ_FAILED);
  EXPECT_EQ(NalReadEeprom16(handle, 1, &value), NAL_NOT_IMPLEMENTED);
  EXPECT_EQ(value, 0x7777);
  // Call 7 is a re-initialization, and its failure leaves the node with a null handle.
  EXPECT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, List), NAL_INITIALIZATION_FAILED);
  EXPECT_EQ(List->NalHandle, nullptr);
  EXPECT_EQ(NalUpdateEepromChecksum(handle), NAL_EEPROM_WRITE_FAILED);
  EXPECT_EQ(SimStatusCallCount(), 8u);
  // Getters and releases are not counted.
  CudlGetAdapterHandle(List);
  CudlReleaseAdapter(List);
  NalGetStatusCodeDescription(0);
  EXPECT_EQ(SimStatusCallCount(), 8u);
  // A call refused for a released handle is still counted, so the count reaches 9.
  EXPECT_EQ(NalReadEeprom16(handle, 1, &value), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(SimStatusCallCount(), 9u);
}

TEST_F(SdkSimNvm, FaultCallOnTheScanAndOnWrites) {
  // Call 1 is the failed scan, which leaves List null. Call 4 is the run write.
  Machine(FunctionLine("0000:01:00.0", "X540", "nvm.bin") + "fault-call 1\nfault-call 4\n");
  WriteImage("nvm.bin", PatternImage(0x4000, 0));
  EXPECT_EQ(Scan(), CUDL_ADAPTER_LIST_NOT_GENERATED);
  EXPECT_EQ(List, nullptr);
  NAL_ADAPTER_HANDLE handle = Open();  // calls 2 and 3
  const UINT16 words[2] = {0xAAAA, 0xBBBB};
  EXPECT_EQ(NalWriteEepromBuffer(handle, 0, 2, words), NAL_EEPROM_WRITE_FAILED);
  UINT16 value;
  // Word 0 still reads 0, its pattern value, so the failed run write stored nothing.
  ASSERT_EQ(NalReadEeprom16(handle, 0, &value), NAL_SUCCESS);
  EXPECT_EQ(value, 0);
}

TEST_F(SdkSimNvm, StatsFileAtFreeAdapterList) {
  // The stats line names the file that is written when the adapter list is freed.
  Machine(FunctionLine("0000:01:00.0", "I350", "nvm.bin") + "stats counters.txt\n");
  WriteImage("nvm.bin", PatternImage(0x2000, 0));
  NAL_ADAPTER_HANDLE handle = Open();
  UINT16 run[97];
  ASSERT_EQ(NalReadEepromBuffer(handle, 0x1700, 97, run), NAL_SUCCESS);
  // I350 lacks run write, so the 97 words are written one at a time. 0u is NAL_SUCCESS.
  ASSERT_EQ(NalWriteEepromBuffer(handle, 0x1700, 97, run), NAL_NOT_IMPLEMENTED);
  for (UINT32 i = 0; i < 97; ++i) ASSERT_EQ(NalWriteEeprom16(handle, 0x1700 + i, run[i]), 0u);
  ASSERT_EQ(NalReadEeprom16(handle, 0x1700, &run[0]), NAL_SUCCESS);
  EXPECT_EQ(NalReadEeprom16(handle, 0x2000, &run[0]), NAL_EEPROM_BAD_INDEX);
  // Nothing has been written before CudlFreeAdapterList runs.
  EXPECT_FALSE(FileExists("counters.txt"));
  CudlFreeAdapterList(&List);
  const std::string stats = ReadFile("counters.txt");
  // StatusCalls counts 103: 1 scan, 1 open, 2 word reads, 1 run read, 1 run write and 97 word
  // writes. NalInitializeOs and the list free are left out. NvmWordsRead counts 98: the 97-word
  // run plus one word, since the out-of-range read reads none. The refused run write adds no
  // written words.
  for (const char *line :
       {"NalInitializeOs 1\n", "CudlScanForAdapters 1\n", "CudlInitializeAdapterByNode 1\n",
        "NalReadEeprom16 2\n", "NalReadEepromBuffer 1\n", "NalWriteEeprom16 97\n",
        "NalWriteEepromBuffer 1\n", "NalUpdateEepromChecksum 0\n", "CudlFreeAdapterList 1\n",
        "StatusCalls 103\n", "NvmWordsRead 98\n", "NvmWordsWritten 97\n"}) {
    EXPECT_NE(stats.find(line), std::string::npos) << line << stats;
  }
  EXPECT_EQ(SimNvmWordsRead(), 98u);
  EXPECT_EQ(SimCallCount(SIM_OP_NAL_WRITE_EEPROM16), 97u);
  // Each operation id maps to its function's name. SIM_OP_COUNT lies past the last id and gets
  // null.
  EXPECT_STREQ(SimOperationName(SIM_OP_CUDL_RELEASE_ADAPTER), "CudlReleaseAdapter");
  EXPECT_EQ(SimOperationName(SIM_OP_COUNT), nullptr);
}

}  // namespace
}  // namespace sim_test
