// The SDK stand-in's OS layer and status texts.
#include "tests/unit/sim_test_support.h"

namespace sim_test {
namespace {

// Initialization fails without the root bridge, with a null table, and with a zeroed table that
// has no boot services.
TEST(SdkSimOs, InitializeNeedsThePciRootBridge) {
  FakeFirmware without(false);
  EXPECT_EQ(NalInitializeOs(nullptr, without.Table()), NAL_OS_INIT_FAILED);
  EXPECT_EQ(NalInitializeOs(nullptr, nullptr), NAL_OS_INIT_FAILED);
  EFI_SYSTEM_TABLE noBootServices = {};
  EXPECT_EQ(NalInitializeOs(nullptr, &noBootServices), NAL_OS_INIT_FAILED);
  FakeFirmware with(true);
  EXPECT_EQ(NalInitializeOs(nullptr, with.Table()), NAL_SUCCESS);
  EXPECT_EQ(NalExitOs(), NAL_SUCCESS);
}

// An exit before any initialization succeeds too. Of the three exits, only the two after
// NalInitializeOs are counted.
TEST(SdkSimOs, ExitTwiceAndWithoutInitialize) {
  EXPECT_EQ(NalExitOs(), NAL_SUCCESS);
  FakeFirmware firmware(true);
  ASSERT_EQ(NalInitializeOs(nullptr, firmware.Table()), NAL_SUCCESS);
  EXPECT_EQ(NalExitOs(), NAL_SUCCESS);
  EXPECT_EQ(NalExitOs(), NAL_SUCCESS);
  EXPECT_EQ(SimCallCount(SIM_OP_NAL_EXIT_OS), 2u);
}

TEST(SdkSimOs, NoAdapterOperationWithoutTheOsLayer) {
  // Before NalInitializeOs (after an exit) the machine is never read.
  CUDL_ADAPTER_NODE *list = nullptr;
  // No fixture has initialized the OS layer here, so the scan fails and leaves the list pointer
  // null.
  EXPECT_EQ(CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, &list),
            CUDL_ADAPTER_LIST_NOT_GENERATED);
  EXPECT_EQ(list, nullptr);
}

class SdkSimOsSession : public SimTest {};

TEST_F(SdkSimOsSession, ExitReleasesAdaptersAndAReinitialisedSessionStartsAfresh) {
  Machine(FunctionLine("0000:03:00.0", "X540", "a.bin"));
  NAL_ADAPTER_HANDLE handle = Open();
  ASSERT_NE(handle, nullptr);
  // The exit closes every open adapter. The old handle is then refused, and the value passed in is
  // left as it was.
  EXPECT_EQ(SimOpenAdapterCount(), 1u);
  EXPECT_EQ(NalExitOs(), NAL_SUCCESS);
  EXPECT_EQ(SimOpenAdapterCount(), 0u);
  UINT16 value = 0x1234;
  EXPECT_EQ(NalReadEeprom16(handle, 0, &value), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(value, 0x1234);
  // The list still belongs to the caller: freeing it after the exit is safe.
  CudlFreeAdapterList(&List);
  EXPECT_EQ(List, nullptr);

  FakeFirmware firmware(true);
  ASSERT_EQ(NalInitializeOs(nullptr, firmware.Table()), NAL_SUCCESS);
  // The free-list call made before this initialization is not counted in the new session.
  EXPECT_EQ(SimCallCount(SIM_OP_CUDL_FREE_ADAPTER_LIST), 0u);
  Machine("");  // a changed machine is read at the new session's first scan
  // The empty machine is read at this first scan, and no list is generated.
  EXPECT_EQ(Scan(), CUDL_ADAPTER_LIST_NOT_GENERATED);
}

struct TextCase {
  NAL_STATUS Status;
  const char *Text;
};

TEST(SdkSimOs, StatusTexts) {
  const TextCase cases[] = {
      {0, "Success"},
      {1, "A parameter was invalid"},
      {0xC86A0002, "Not enough space"},
      {0xC86A0003, "Not Implemented"},
      {0xC86A0A02, "Admin Queue command failed"},
      {0xC86A0A05, "Admin Queue API version is not supported by this software"},
      {0xC86A2001, "Adapter handle is invalid"},
      {0xC86A200A, "EEPROM index is bad or out of range"},
      {0xC86A200C, "EEPROM write failure"},
      {0xC86A2029, "Failed to read EEPROM or EEPROM image."},
      {0xC86A203E, "Attempt to write RO word failed"},
      {0xC86A2043, "Firmware Checksum validation failed."},
      {0xC86A8027, "PCI memory resources are exclusive"},
      {0xC86B6009, "NAL could not initialize adapter"},
      {0xC86A201F, "This module does not support this device"},
      {0xC86B7016, "Adapter list was not generated"},
  };
  for (const TextCase &c : cases) {
    const char *text = NalGetStatusCodeDescription(c.Status);
    ASSERT_NE(text, nullptr) << std::hex << c.Status;
    EXPECT_STREQ(text, c.Text) << std::hex << c.Status;
  }
  // 0xC86A8001 must have some non-empty text, but its wording is not fixed here.
  const char *osText = NalGetStatusCodeDescription(0xC86A8001);
  ASSERT_NE(osText, nullptr);
  EXPECT_GT(strlen(osText), 0u);
  // Codes without a text give null rather than a fallback string.
  for (NAL_STATUS unknown : {0xFFFFFFFFu, 2u, 0xC86A2000u, 0x486B0001u}) {
    EXPECT_EQ(NalGetStatusCodeDescription(unknown), nullptr) << std::hex << unknown;
  }
}

}  // namespace
}  // namespace sim_test
