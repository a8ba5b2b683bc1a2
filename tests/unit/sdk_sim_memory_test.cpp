// The SDK stand-in's memory use across a long run: machine and NVM images
// read from memory files instead of the current directory, and handle
// records freed with the node they were opened on.
#include "tests/unit/sim_test_support.h"

namespace sim_test {
namespace {

// What a session shows of its machine: the complaints about bad lines, then
// per listed adapter its location, IDs and the NVM words 0 to 3 and the last.
std::string Observe() {
  std::string seen;
  CUDL_ADAPTER_NODE *list = nullptr;
  ::testing::internal::CaptureStderr();
  const NAL_STATUS scan = CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, &list);
  seen = ::testing::internal::GetCapturedStderr();
  seen += "scan " + std::to_string(scan) + "\n";
  for (CUDL_ADAPTER_NODE *node = list; node != nullptr; node = node->Next) {
    char line[160];
    snprintf(line, sizeof(line), "%08X %04X %04X %04X:", node->DeviceLocation.Pci.Word,
             node->PciDevice.Header.DeviceId, node->PciDevice.Header.SubDeviceId,
             node->PciDevice.Header.RevisionId);
    seen += line;
    if (CudlInitializeAdapterByNode(0, node) != NAL_SUCCESS) continue;
    const SimFamily *family = SimFamilyByDeviceId(node->PciDevice.Header.DeviceId);
    const UINT32 offsets[] = {0, 1, 2, 3, family->NvmWords - 1};
    for (UINT32 offset : offsets) {
      UINT16 value = 0;
      NalReadEeprom16(CudlGetAdapterHandle(node), offset, &value);
      snprintf(line, sizeof(line), " %04X", value);
      seen += line;
    }
    seen += "\n";
  }
  CudlFreeAdapterList(&list);
  return seen;
}

struct MemoryCase {
  const char *What;
  std::string Machine;
};

class SdkSimMemory : public SimTest {
 protected:
  void TearDown() override {
    SimUseMemoryFiles(nullptr, 0);
    SimTest::TearDown();
  }
  // A new session, so that the machine is read afresh.
  void Restart() {
    NalExitOs();
    ASSERT_EQ(NalInitializeOs(nullptr, firmware_.Table()), NAL_SUCCESS);
  }
  FakeFirmware firmware_{true};
};

TEST_F(SdkSimMemory, MemoryFilesReadAsTheSameFiles) {
  const std::string function = FunctionLine("0000:03:00.0", "X710", "x.bin");
  const MemoryCase cases[] = {
      {"plain", function + FunctionLine("0000:03:00.1", "I350", "i.bin")},
      {"no final newline, CR", function + "function 0000:04:00.0 8086 1521 8086 0002 01 i.bin\r"},
      {"comment, bad lines", "# machine\n" + function + "fault 0000:03:00.0 nonsense\nbogus\n"},
      {"line too long", std::string(1500, 'x') + "\n" + function + std::string(1022, ' ') + "\n"},
      {"zero byte ends the line's text", std::string("bogus\0 text\n", 12) + function},
      {"empty", ""},
  };
  // Images: shorter than the family (erased rest), odd length, full size.
  WriteImage("x.bin", PatternImage(Family("X710").NvmWords, 0x1200));
  const std::string xBytes = ReadFile("x.bin");
  const std::string iBytes = "\x11\x22\x33\x44\x55";
  WriteFile("i.bin", iBytes);
  for (const MemoryCase &c : cases) {
    WriteFile("SimMachine.txt", c.Machine);
    Restart();
    const std::string fromFiles = Observe();
    const SimMemoryFile files[] = {
        {"SimMachine.txt", reinterpret_cast<const uint8_t *>(c.Machine.data()), c.Machine.size()},
        {"x.bin", reinterpret_cast<const uint8_t *>(xBytes.data()), xBytes.size()},
        {"i.bin", reinterpret_cast<const uint8_t *>(iBytes.data()), iBytes.size()}};
    std::remove("SimMachine.txt");  // the memory copy must be what counts
    SimUseMemoryFiles(files, 3);
    Restart();
    EXPECT_EQ(Observe(), fromFiles) << c.What;
    SimUseMemoryFiles(nullptr, 0);
  }
}

TEST_F(SdkSimMemory, OnlyTheMemoryFilesCountWhileSet) {
  const std::string machine = FunctionLine("0000:03:00.0", "I350", "i.bin");
  WriteFile("SimMachine.txt", machine);
  WriteImage("i.bin", {0x1111, 0x2222});
  // A machine in memory whose image is not among the memory files: erased,
  // although the file exists.
  const SimMemoryFile files[] = {
      {"SimMachine.txt", reinterpret_cast<const uint8_t *>(machine.data()), machine.size()}};
  SimUseMemoryFiles(files, 1);
  Restart();
  EXPECT_EQ(Observe(), "scan 0\n00000003 1521 0001 0001: FFFF FFFF FFFF FFFF FFFF\n");
  // Without a machine among them the machine is empty.
  SimUseMemoryFiles(files, 0);
  Restart();
  EXPECT_EQ(Observe(), "scan " + std::to_string(CUDL_ADAPTER_LIST_NOT_GENERATED) + "\n");
  // A null list returns to the files.
  SimUseMemoryFiles(nullptr, 0);
  Restart();
  EXPECT_EQ(Observe(), "scan 0\n00000003 1521 0001 0001: 1111 2222 FFFF FFFF FFFF\n");
}

TEST_F(SdkSimMemory, HandleRecordsLiveAsLongAsTheirNode) {
  Machine(FunctionLine("0000:01:00.0", "I350", "i.bin") +
          FunctionLine("0000:01:00.1", "I350", "i.bin"));
  NAL_ADAPTER_HANDLE first = Open(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(Open(0), nullptr);  // the reopen keeps the released record
  ASSERT_NE(Open(1), nullptr);
  EXPECT_EQ(SimHandleRecordCount(), 3u);
  EXPECT_EQ(CudlReleaseAdapter(List), 0u);
  EXPECT_EQ(SimHandleRecordCount(), 3u);
  UINT16 value;
  EXPECT_EQ(NalReadEeprom16(first, 0, &value), NAL_INVALID_ADAPTER_HANDLE);

  // A scan frees the list that the head holds, and with it the records.
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  EXPECT_EQ(SimHandleRecordCount(), 0u);
  ASSERT_NE(Open(1), nullptr);
  EXPECT_EQ(SimHandleRecordCount(), 1u);
  CudlFreeAdapterList(&List);
  EXPECT_EQ(SimHandleRecordCount(), 0u);

  // A node of the caller's own keeps its records until the session ends.
  CUDL_ADAPTER_NODE own = {};
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  ASSERT_EQ(CudlInitializeAdapter(&List->DeviceLocation, &List->PciDevice, 0, 0, &own), NAL_SUCCESS);
  ASSERT_EQ(CudlInitializeAdapter(&List->DeviceLocation, &List->PciDevice, 0, 0, &own), NAL_SUCCESS);
  CudlFreeAdapterList(&List);
  EXPECT_EQ(SimHandleRecordCount(), 2u);
  NalExitOs();
  EXPECT_EQ(SimHandleRecordCount(), 0u);
}

}  // namespace
}  // namespace sim_test
