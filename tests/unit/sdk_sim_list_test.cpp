// The SDK stand-in's adapter list, opens, identity and device names.
#include "tests/unit/sim_test_support.h"

namespace sim_test {
namespace {

// Each test builds a machine description, scans it into List and opens nodes through the helpers
// of SimTest.
class SdkSimList : public SimTest {
 protected:
  // The packed PCI word of the node at index; the node is not checked for null, so index must be
  // below the adapter count.
  uint32_t Location(uint32_t index) {
    return CudlGetAdapterLocation(CudlGetAdapterByIndex(List, index))->Pci.Word;
  }
  // Asks for the name at a packed location with size as the buffer size; the 64 zeroed chars make
  // the result whatever the call wrote up to its first NUL, and an empty string when it wrote
  // nothing.
  std::string NameAt(uint32_t location, uint32_t size, NAL_STATUS *status, UINT32 *outSize) {
    NAL_DEVICE_LOCATION where = {};
    where.Pci.Word = location;
    where.Signature = NAL_DEVICE_LOCATION_SIGNATURE;
    std::vector<char> buffer(64, 0);
    UINT32 bufferSize = size;
    *status = NalGetDeviceName(&where, buffer.data(), &bufferSize);
    // The size reported back is optional; DeviceNames checks it, most callers pass null.
    if (outSize != nullptr) *outSize = bufferSize;
    return buffer.data();
  }
};

// Bus in bits 0-7, device from bit 8, function from bit 13, segment from bit 24; Loc(0, 2, 0x1F,
// 7) = 0x02 | 0x1F00 | 0xE000 = 0xFF02.
uint32_t Loc(uint32_t segment, uint32_t bus, uint32_t device, uint32_t function) {
  return bus | device << 8 | function << 13 | segment << 24;
}

// With no machine file a scan yields no list: List stays null, and counting a null list gives 0.
TEST_F(SdkSimList, NoMachineFileMeansNoAdapters) {
  EXPECT_EQ(Scan(), CUDL_ADAPTER_LIST_NOT_GENERATED);
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(CudlCountAdapters(List), 0u);
}

// Another vendor's function and an Intel device ID the scan does not know are both dropped, and a
// machine with nothing else gives no list.
TEST_F(SdkSimList, OnlySimulatedIntelDevicesAreListed) {
  Machine(
      "# comment line\n"
      "\n"
      "function 0000:01:00.0 10EC 1572 8086 0001 01 a.bin   # other vendor\n"
      "function 0000:01:00.1 8086 ABCD 8086 0001 01 b.bin   # unknown Intel device\n");
  EXPECT_EQ(Scan(), CUDL_ADAPTER_LIST_NOT_GENERATED);
  EXPECT_EQ(List, nullptr);
}

// Segment sorts first, so 0001:00:00.0 comes last; the two 0000:05:00.0 lines keep their file
// order; the line with 0x prefixes is read as 0000:05:01.0.
TEST_F(SdkSimList, SortedBySegmentBusDeviceFunctionAndStable) {
  Machine(FunctionLine("0001:00:00.0", "I350", "s1.bin", 0x10) +
          FunctionLine("0000:05:00.1", "X540", "x.bin", 0x11) +
          FunctionLine("0000:05:00.0", "X540", "x.bin", 0x12) +
          FunctionLine("0000:02:1f.7", "E810", "e.bin", 0x13) +
          FunctionLine("0000:05:00.0", "X540", "y.bin", 0x14) +  // same key as 0x12: after it
          "function 0:2:3.0 8086 ABCD 8086 0001 01 z.bin\n" +     // not listed
          FunctionLine("0x0000:0x05:0x01.0", "I210", "i.bin", 0x15));
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  ASSERT_EQ(CudlCountAdapters(List), 6u);
  // Subdevice IDs in list order: 02:1f.7, then 05:00.0 twice, 05:00.1, 05:01.0, and segment 1 at
  // the end.
  const uint16_t expected[] = {0x13, 0x12, 0x14, 0x11, 0x15, 0x10};
  const uint32_t locations[] = {Loc(0, 2, 0x1F, 7), Loc(0, 5, 0, 0), Loc(0, 5, 0, 0),
                                Loc(0, 5, 0, 1),    Loc(0, 5, 1, 0), Loc(1, 0, 0, 0)};
  for (uint32_t i = 0; i < 6; ++i) {
    CUDL_ADAPTER_NODE *node = CudlGetAdapterByIndex(List, i);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CudlGetAdapterPciDevice(node)->Header.SubDeviceId, expected[i]) << i;
    EXPECT_EQ(Location(i), locations[i]) << i;
    EXPECT_EQ(CudlGetAdapterLocation(node)->Signature, NAL_DEVICE_LOCATION_SIGNATURE);
    // A scan alone opens no node, so every node has a null handle.
    EXPECT_EQ(node->NalHandle, nullptr);
    EXPECT_EQ(CudlGetAdapterHandle(node), nullptr);
  }
  // An index past the end gives null, and each accessor returns null for a null node.
  EXPECT_EQ(CudlGetAdapterByIndex(List, 6), nullptr);
  EXPECT_EQ(CudlGetAdapterByIndex(nullptr, 0), nullptr);
  EXPECT_EQ(CudlGetAdapterLocation(nullptr), nullptr);
  EXPECT_EQ(CudlGetAdapterPciDevice(nullptr), nullptr);
  EXPECT_EQ(CudlGetAdapterHandle(nullptr), nullptr);
}

// The fields on the line are vendor, device, subvendor, subdevice and revision, and they appear
// both in the header and at their configuration-space offsets.
TEST_F(SdkSimList, ConfigSpaceImageAndVendorInformation) {
  Machine("function 0000:3b:00.0 8086 1593 1C2C 0002 02 e.bin\n");
  NAL_ADAPTER_HANDLE handle = Open();
  ASSERT_NE(handle, nullptr);
  const PCI_DEVICE *device = CudlGetAdapterPciDevice(List);
  EXPECT_EQ(device->Header.VendorId, 0x8086);
  EXPECT_EQ(device->Header.DeviceId, 0x1593);
  EXPECT_EQ(device->Header.RevisionId, 0x02);
  EXPECT_EQ(device->Header.SubVendorId, 0x1C2C);
  EXPECT_EQ(device->Header.SubDeviceId, 0x0002);
  // Standard offsets of the configuration space.
  EXPECT_EQ(device->Bytes[0x00] | device->Bytes[0x01] << 8, 0x8086);
  // Two-byte fields are stored low byte first.
  EXPECT_EQ(device->Bytes[0x02] | device->Bytes[0x03] << 8, 0x1593);
  EXPECT_EQ(device->Bytes[0x08], 0x02);
  EXPECT_EQ(device->Bytes[0x2C] | device->Bytes[0x2D] << 8, 0x1C2C);
  EXPECT_EQ(device->Bytes[0x2E] | device->Bytes[0x2F] << 8, 0x0002);

  NAL_VENDOR_INFO info = {};
  ASSERT_EQ(NalGetVendorInformation(handle, &info), NAL_SUCCESS);
  EXPECT_EQ(info.VendorId, 0x8086);
  EXPECT_EQ(info.DeviceId, 0x1593);
  EXPECT_EQ(info.SubVendorId, 0x1C2C);
  EXPECT_EQ(info.SubDeviceId, 0x0002);
  EXPECT_EQ(info.RevisionId, 0x02);
  // A null info pointer is an invalid parameter, while a null handle is an invalid handle.
  EXPECT_EQ(NalGetVendorInformation(handle, nullptr), NAL_INVALID_PARAMETER);
  // Fields in declaration order, so DeviceId starts as 2 and must stay 2 when the call fails.
  NAL_VENDOR_INFO untouched = {1, 2, 3, 4, 5};
  EXPECT_EQ(NalGetVendorInformation(nullptr, &untouched), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(untouched.DeviceId, 2);
}

// Words 0-2 give the six MAC bytes, low byte of each word first: 0x1B00 gives 00 1B, 0x3D2C gives
// 2C 3D, 0x5F4E gives 4E 5F.
TEST_F(SdkSimList, MacAddressFromWordsZeroToTwo) {
  Machine(FunctionLine("0000:01:00.0", "I350", "i.bin"));
  WriteImage("i.bin", {0x1B00, 0x3D2C, 0x5F4E});
  ASSERT_NE(Open(), nullptr);
  const UINT8 expected[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  EXPECT_EQ(memcmp(List->MacAddress, expected, 6), 0);
}

TEST_F(SdkSimList, ScanFreesTheListThatTheHeadHolds) {
  Machine(FunctionLine("0000:01:00.0", "I350", "i.bin"));
  NAL_ADAPTER_HANDLE handle = Open();
  ASSERT_NE(handle, nullptr);
  CUDL_ADAPTER_NODE *old = List;
  // A rescan closes the adapter opened from the previous list, so the open count is 0 and the new
  // head has no handle.
  ASSERT_EQ(Scan(), NAL_SUCCESS);  // frees the old list (ASan catches a leak) and its adapter
  EXPECT_EQ(SimOpenAdapterCount(), 0u);
  EXPECT_EQ(List->NalHandle, nullptr);
  (void)old;
  // A null list pointer is rejected.
  EXPECT_EQ(CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, nullptr), NAL_INVALID_PARAMETER);
}

TEST_F(SdkSimList, ScanWithInitializeOpensEveryAdapter) {
  Machine(FunctionLine("0000:01:00.0", "I350", "i.bin") +
          FunctionLine("0000:01:00.1", "I350", "i.bin"));
  // An initialize argument of 1 opens each listed node during the scan itself.
  ASSERT_EQ(CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 1, &List), NAL_SUCCESS);
  EXPECT_EQ(SimOpenAdapterCount(), 2u);
  EXPECT_NE(CudlGetAdapterHandle(List), nullptr);
}

TEST_F(SdkSimList, ReleaseAndReopen) {
  Machine(FunctionLine("0000:01:00.0", "X710", "x.bin"));
  NAL_ADAPTER_HANDLE first = Open();
  ASSERT_NE(first, nullptr);
  // A new open of the node releases its previous handle.
  NAL_ADAPTER_HANDLE second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(SimOpenAdapterCount(), 1u);
  UINT16 value;
  EXPECT_EQ(NalReadEeprom16(first, 0, &value), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(NalReadEeprom16(second, 0, &value), NAL_SUCCESS);

  // Release returns 0 when it closed a handle, and 1 when the node had none or is null.
  EXPECT_EQ(CudlReleaseAdapter(List), 0u);
  EXPECT_EQ(List->NalHandle, nullptr);
  EXPECT_EQ(CudlGetAdapterHandle(List), nullptr);
  EXPECT_EQ(NalReadEeprom16(second, 0, &value), NAL_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(CudlReleaseAdapter(List), 1u);
  EXPECT_EQ(CudlReleaseAdapter(nullptr), 1u);
  EXPECT_EQ(SimOpenAdapterCount(), 0u);

  // A made-up handle is not one that the SDK holds.
  int bogus;
  // A pointer the SDK never handed out is rejected as a handle.
  EXPECT_EQ(NalReadEeprom16(reinterpret_cast<NAL_ADAPTER_HANDLE>(&bogus), 0, &value),
            NAL_INVALID_ADAPTER_HANDLE);
}

// Freeing closes every open node and nulls List; freeing again and passing null both return
// without effect.
TEST_F(SdkSimList, FreeListReleasesEveryNodeAndAcceptsAnEmptyList) {
  Machine(FunctionLine("0000:01:00.0", "I350", "i.bin") +
          FunctionLine("0000:01:00.1", "I350", "i.bin"));
  ASSERT_NE(Open(0), nullptr);
  ASSERT_NE(Open(1), nullptr);
  EXPECT_EQ(SimOpenAdapterCount(), 2u);
  CudlFreeAdapterList(&List);
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(SimOpenAdapterCount(), 0u);
  CudlFreeAdapterList(&List);
  CudlFreeAdapterList(nullptr);
}

// The node's location becomes the one passed in, whole, and its PCI image the one passed in, but
// the opened handle reports the device found at the location.
TEST_F(SdkSimList, InitializeAdapterOpensTheFunctionAtTheLocation) {
  Machine(FunctionLine("0000:01:00.0", "X540", "x.bin", 0x00A1) +
          FunctionLine("0000:01:00.1", "X540", "x.bin", 0x00A2));
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  CUDL_ADAPTER_NODE *first = CudlGetAdapterByIndex(List, 0);
  CUDL_ADAPTER_NODE *second = CudlGetAdapterByIndex(List, 1);
  // The worker's way: the second node's location with the first node's image.
  NAL_DEVICE_LOCATION location = *CudlGetAdapterLocation(second);
  // A marked reserved field lets the memcmp below show the location was copied in full.
  location.SdkReserved[0] = 0x5A5A;
  ASSERT_EQ(CudlInitializeAdapter(&location, CudlGetAdapterPciDevice(first), 1,
                                  CUDL_INIT_FLAGS_READ_MAC, second),
            NAL_SUCCESS);
  EXPECT_EQ(memcmp(&second->DeviceLocation, &location, sizeof(location)), 0);
  EXPECT_EQ(second->PciDevice.Header.SubDeviceId, 0x00A1);  // the image passed in
  NAL_VENDOR_INFO info = {};
  ASSERT_EQ(NalGetVendorInformation(CudlGetAdapterHandle(second), &info), NAL_SUCCESS);
  EXPECT_EQ(info.SubDeviceId, 0x00A2);  // the device at the location

  // Another location: the node moves there.
  NAL_DEVICE_LOCATION elsewhere = *CudlGetAdapterLocation(first);
  // Initializing at another location moves the node there and still leaves one open adapter,
  // because the old handle is closed first.
  ASSERT_EQ(CudlInitializeAdapter(&elsewhere, CudlGetAdapterPciDevice(first), 1,
                                  CUDL_INIT_FLAGS_READ_MAC, second),
            NAL_SUCCESS);
  ASSERT_EQ(NalGetVendorInformation(CudlGetAdapterHandle(second), &info), NAL_SUCCESS);
  EXPECT_EQ(info.SubDeviceId, 0x00A1);
  EXPECT_EQ(SimOpenAdapterCount(), 1u);

  // Nothing at the location: no handle, the status as it is.
  NAL_DEVICE_LOCATION nowhere = elsewhere;
  // No function sits on bus 9.
  nowhere.Pci.Word = Loc(0, 9, 0, 0);
  // The open fails with the status the SDK reports, and the node's previous handle is already
  // gone.
  EXPECT_EQ(CudlInitializeAdapter(&nowhere, CudlGetAdapterPciDevice(first), 1, 0, second),
            NAL_INITIALIZATION_FAILED);
  EXPECT_EQ(second->NalHandle, nullptr);
  EXPECT_EQ(SimOpenAdapterCount(), 0u);
  // A null node is rejected by both initializers.
  EXPECT_EQ(CudlInitializeAdapter(&nowhere, &first->PciDevice, 1, 0, nullptr),
            NAL_INVALID_PARAMETER);
  EXPECT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, nullptr), NAL_INVALID_PARAMETER);
}

// 130 functions on buses 01-82 (hex); only 128 can be open at once.
TEST_F(SdkSimList, AtMost128AdaptersOpen) {
  std::string machine;
  for (int bus = 1; bus <= 130; ++bus) {
    char location[32];
    snprintf(location, sizeof(location), "0000:%02X:00.0", bus);
    machine += FunctionLine(location, "I210", "i" + std::to_string(bus) + ".bin");
  }
  Machine(machine);
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  ASSERT_EQ(CudlCountAdapters(List), 130u);
  for (uint32_t i = 0; i < 128; ++i) {
    ASSERT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, CudlGetAdapterByIndex(List, i)),
              NAL_SUCCESS);
  }
  CUDL_ADAPTER_NODE *node129 = CudlGetAdapterByIndex(List, 128);
  // The 129th open fails; the node-based call and the direct call report that failure with
  // different statuses, as asserted.
  EXPECT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, node129),
            NAL_INITIALIZATION_FAILED);
  EXPECT_EQ(node129->NalHandle, nullptr);
  EXPECT_EQ(CudlInitializeAdapter(&node129->DeviceLocation, &node129->PciDevice, 1, 0, node129),
            0xFFFFFFFFu);
  // Reopening a node that is open frees its slot first.
  EXPECT_EQ(CudlInitializeAdapterByNode(0, CudlGetAdapterByIndex(List, 0)), NAL_SUCCESS);
  // Releasing one node frees a slot, so the 129th node opens and the count is back at 128.
  EXPECT_EQ(CudlReleaseAdapter(CudlGetAdapterByIndex(List, 5)), 0u);
  EXPECT_EQ(CudlInitializeAdapterByNode(0, node129), NAL_SUCCESS);
  EXPECT_EQ(SimOpenAdapterCount(), 128u);
}

// The status written on the fault line, and what CudlInitializeAdapterByNode reports for it;
// CudlInitializeAdapter returns the injected status as it is.
struct InitFaultCase {
  NAL_STATUS Injected;
  NAL_STATUS ByNode;
};

TEST_F(SdkSimList, InitFaults) {
  const InitFaultCase cases[] = {
      {0xC86A8027, 0xC86A8027},
      {0xC86A0A05, 0xC86A0A05},
      {0xC86A2029, 0xC86B6009},
      {0x12345678, 0xC86B6009},
  };
  // Each case writes its own machine, frees the list and calls NalInitializeOs again before
  // scanning, and every failure leaves the node without a handle.
  for (const InitFaultCase &c : cases) {
    char text[200];
    // The injected status goes onto the fault line as uppercase hex.
    snprintf(text, sizeof(text),
             "function 0000:01:00.0 8086 1521 8086 0001 01 i.bin\n"
             "fault 0000:01:00.0 init %X\n",
             c.Injected);
    Machine(text);
    FakeFirmware firmware(true);
    CudlFreeAdapterList(&List);
    ASSERT_EQ(NalInitializeOs(nullptr, firmware.Table()), NAL_SUCCESS);
    ASSERT_EQ(Scan(), NAL_SUCCESS);
    EXPECT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, List), c.ByNode);
    EXPECT_EQ(List->NalHandle, nullptr);
    EXPECT_EQ(CudlInitializeAdapter(&List->DeviceLocation, &List->PciDevice, 1, 0, List),
              c.Injected);
    EXPECT_EQ(List->NalHandle, nullptr);
    EXPECT_EQ(SimOpenAdapterCount(), 0u);
  }
}

// An init-status fault makes the open report a failure yet keeps a handle through which vendor
// information still reads.
TEST_F(SdkSimList, InitStatusFaultComesWithAValidHandle) {
  Machine(FunctionLine("0000:01:00.0", "E810", "e.bin") + "fault 0000:01:00.0 init-status C86A0A05\n");
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  EXPECT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, List), NAL_AQ_API_VER_NOT_SUPPORTED);
  NAL_VENDOR_INFO info = {};
  EXPECT_EQ(NalGetVendorInformation(CudlGetAdapterHandle(List), &info), NAL_SUCCESS);
  EXPECT_EQ(info.DeviceId, 0x1593);
}

// A vendor-info fault, with or without a status, makes the call fail and leaves info as it was
// (DeviceId still 7).
TEST_F(SdkSimList, VendorInfoFault) {
  Machine(FunctionLine("0000:01:00.0", "I350", "i.bin") +
          FunctionLine("0000:01:00.1", "I350", "i.bin") + "fault 0000:01:00.1 vendor-info\n" +
          FunctionLine("0000:01:00.2", "I350", "i.bin") + "fault 0000:01:00.2 vendor-info C86A2001\n");
  const NAL_STATUS expected[] = {NAL_SUCCESS, NAL_EEPROM_READ_FAILED, NAL_INVALID_ADAPTER_HANDLE};
  for (uint32_t i = 0; i < 3; ++i) {
    NAL_VENDOR_INFO info = {7, 7, 7, 7, 7};
    EXPECT_EQ(NalGetVendorInformation(Open(i), &info), expected[i]) << i;
    if (i > 0) {
      EXPECT_EQ(info.DeviceId, 7) << i;
    }
  }
}

// Size is the buffer size passed in, Name the expected buffer contents, FullLength the size
// reported back.
struct NameCase {
  const char *Designation;
  uint32_t Size;
  NAL_STATUS Status;
  const char *Name;
  uint32_t FullLength;
};

// The X710 name is 48 characters: a size of 49 fits it with its NUL, while 48 cuts it to 47; the
// XL710 name is 50 characters, and size 1 leaves only the NUL; the reported size is always the
// full length without its NUL.
TEST_F(SdkSimList, DeviceNames) {
  Machine(FunctionLine("0000:01:00.0", "X710", "a.bin") +
          FunctionLine("0000:02:00.0", "XL710", "b.bin"));
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  const NameCase cases[] = {
      {"X710", 49, NAL_SUCCESS, "Intel(R) Ethernet Controller X710 for 10GbE SFP+", 48},
      {"X710", 48, NAL_NOT_ENOUGH_SPACE, "Intel(R) Ethernet Controller X710 for 10GbE SFP", 48},
      {"XL710", 49, NAL_NOT_ENOUGH_SPACE, "Intel(R) Ethernet Controller XL710 for 40GbE QSF",
       50},
      {"XL710", 51, NAL_SUCCESS, "Intel(R) Ethernet Controller XL710 for 40GbE QSFP+", 50},
      {"XL710", 1, NAL_NOT_ENOUGH_SPACE, "", 50},
  };
  for (const NameCase &c : cases) {
    // The X710 line is on bus 1 and the XL710 line on bus 2; the family's device ID picks which.
    uint32_t location = Family(c.Designation).DeviceId == 0x1572 ? Loc(0, 1, 0, 0) : Loc(0, 2, 0, 0);
    NAL_STATUS status;
    UINT32 size;
    EXPECT_EQ(NameAt(location, c.Size, &status, &size), c.Name) << c.Designation << c.Size;
    EXPECT_EQ(status, c.Status) << c.Designation << c.Size;
    EXPECT_EQ(size, c.FullLength);
  }
  NAL_DEVICE_LOCATION where = *CudlGetAdapterLocation(List);
  char buffer[8];
  UINT32 size = sizeof(buffer);
  // A null location, buffer or size pointer is each an invalid parameter.
  EXPECT_EQ(NalGetDeviceName(nullptr, buffer, &size), NAL_INVALID_PARAMETER);
  EXPECT_EQ(NalGetDeviceName(&where, nullptr, &size), NAL_INVALID_PARAMETER);
  EXPECT_EQ(NalGetDeviceName(&where, buffer, nullptr), NAL_INVALID_PARAMETER);
}

// Each known family goes on its own bus, and its name must contain its designation; the status is
// not checked, so a name cut short at 48 characters still passes if the designation comes before
// the cut.
TEST_F(SdkSimList, EveryFamilyNameCarriesItsDesignation) {
  std::string machine;
  for (uint32_t i = 0; i < SIM_FAMILY_COUNT; ++i) {
    char location[32];
    snprintf(location, sizeof(location), "0000:%02X:00.0", i + 1);
    machine += FunctionLine(location, kSimFamilies[i].Designation, "f" + std::to_string(i));
  }
  Machine(machine);
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  for (uint32_t i = 0; i < SIM_FAMILY_COUNT; ++i) {
    NAL_STATUS status;
    // Bus i + 1 holds family i, matching the lines built above.
    std::string name = NameAt(Loc(0, i + 1, 0, 0), 49, &status, nullptr);
    EXPECT_NE(name.find(kSimFamilies[i].Designation), std::string::npos) << name;
  }
}

TEST_F(SdkSimList, NameOverrideUnknownDeviceAndNameFaults) {
  // Text after name is taken with its leading and trailing spaces trimmed; a device ID the scan
  // does not know still has a name; a device-name fault takes an optional status, here in
  // lowercase hex.
  Machine(
      "function 0000:01:00.0 8086 1521 8086 0001 01 a.bin name  Intel(R) Gigabit 4P X540/I350 rNDC  \n"
      "function 0000:02:00.0 8086 ABCD 8086 0001 01 b.bin\n"
      "function 0000:03:00.0 8086 1521 8086 0001 01 c.bin\n"
      "fault 0000:03:00.0 device-name\n"
      "function 0000:04:00.0 8086 1521 8086 0001 01 d.bin\n"
      "fault 0000:04:00.0 device-name c86a0003\n");
  NAL_STATUS status;
  // No scan needed for names, but the machine is read by the first scan.
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  EXPECT_EQ(NameAt(Loc(0, 1, 0, 0), 49, &status, nullptr), "Intel(R) Gigabit 4P X540/I350 rNDC");
  EXPECT_EQ(status, NAL_SUCCESS);
  EXPECT_EQ(NameAt(Loc(0, 2, 0, 0), 49, &status, nullptr), "Unknown Device");
  EXPECT_EQ(status, NAL_SUCCESS);
  UINT32 size;
  // A device-name fault with no status fails as not supported, and the size comes back as passed,
  // 49.
  EXPECT_EQ(NameAt(Loc(0, 3, 0, 0), 49, &status, &size), "");
  EXPECT_EQ(status, NAL_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(size, 49u);
  EXPECT_EQ(NameAt(Loc(0, 4, 0, 0), 49, &status, nullptr), "");
  EXPECT_EQ(status, NAL_NOT_IMPLEMENTED);
  EXPECT_EQ(NameAt(Loc(0, 9, 0, 0), 49, &status, nullptr), "");  // no device there
  EXPECT_EQ(status, NAL_DEVICE_NOT_SUPPORTED);
}

TEST_F(SdkSimList, BadMachineLinesAreSkipped) {
  Machine(
      "function 0000:01:00.0 8086 1521 8086 0001 01\n"             // no image
      "function 0000:01:20.0 8086 1521 8086 0001 01 a.bin\n"       // device 0x20 too large
      "function 0000:01:00.0 8086 1521 8086 0001 01 a.bin extra\n"  // not "name"
      "function 0000:01:00.0 8086 1521 8086 0001 01 a.bin name\n"  // empty name
      "fault 0000:01:00.0 read-word\n"                              // no word
      "fault 0000:01:00.0 melt\n"
      "fault-call 0\n"
      "bogus\n"
      "function 0000:02:00.0 8086 1521 8086 0001 01 b.bin\n");
  testing::internal::CaptureStderr();
  ASSERT_EQ(Scan(), NAL_SUCCESS);
  std::string complaints = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CudlCountAdapters(List), 1u);
  EXPECT_EQ(Location(0), Loc(0, 2, 0, 0));
  // Each skipped line is reported by number, and the valid ninth line is not.
  for (int line = 1; line <= 8; ++line) {
    std::string where = "SimMachine.txt line " + std::to_string(line) + ":";
    EXPECT_NE(complaints.find(where), std::string::npos) << complaints;
  }
  EXPECT_EQ(complaints.find("line 9"), std::string::npos) << complaints;
}

}  // namespace
}  // namespace sim_test
