// The fixture builder: consistent images, records and machine files.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "platform/sdk_sim/sim_families.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/sim_machine.h"
#include "tools/fixtures/sim_session.h"

using namespace quillar_fixture;

namespace {

// For each simulated family, the built image and its described placement must agree. The word
// count must equal the family's NVM size, the words must sum to 0xBABA, and the VPD area and each
// port's MAC words must lie where the placement says.
TEST(FixtureImage, EveryDesignationIsConsistent) {
  for (const SimFamily &family : kSimFamilies) {
    SCOPED_TRACE(family.Designation);
    FixtureOptions options;
    options.designation = family.Designation;
    const NvmImage image = BuildNvmImage(options);
    const NvmPlacement placement = DescribeNvmImage(options);
    EXPECT_EQ(image.size(), family.NvmWords);
    EXPECT_EQ(ImageWordSum(image), 0xBABA);
    ASSERT_TRUE(placement.vpdArea.has_value());
    // The VPD area is erased by default and fits the NVM.
    ASSERT_LE(*placement.vpdArea + 97, image.size());
    // Checks all 97 words of the VPD area. The streamed index names the first word that is not
    // 0xFFFF.
    for (uint32_t i = 0; i < 97; i++) ASSERT_EQ(image[*placement.vpdArea + i], 0xFFFF) << i;
    // Each port's address stands in NVM word order at its place.
    ASSERT_EQ(placement.macWords.size(), DefaultPorts(family.Designation));
    // Port n's address is built from macBase plus n, so four ports give four consecutive addresses
    // of three NVM words each.
    for (size_t port = 0; port < placement.macWords.size(); port++) {
      const auto words = MacNvmWords(options.macBase + port);
      for (uint32_t j = 0; j < 3; j++) EXPECT_EQ(image[placement.macWords[port] + j], words[j]);
    }
  }
}

// The same 97-word record is placed in each listed designation, and the word sum must still come
// to 0xBABA after placement.
TEST(FixtureImage, RecordAndVariantsArePlaced) {
  const std::vector<uint16_t> record = RecordNvmWords(SampleRecordBytes(SampleRecord{}));
  for (const char *designation : {"X540", "I350", "X710", "X550", "82599", "I210", "E810"}) {
    SCOPED_TRACE(designation);
    FixtureOptions options;
    options.designation = designation;
    options.vpdRecord = record;
    const NvmImage image = BuildNvmImage(options);
    const uint32_t area = *DescribeNvmImage(options).vpdArea;
    // Compares the 97 words at the described VPD area with the record, word for word.
    EXPECT_EQ(std::vector<uint16_t>(image.begin() + area, image.begin() + area + 97), record);
    EXPECT_EQ(ImageWordSum(image), 0xBABA);
  }
  // With x550VpdPointerZero set, word 47 of an X550 image is 0 and the placement reports no VPD
  // area, so vpdArea must be checked before it is dereferenced.
  FixtureOptions x550;
  x550.designation = "X550";
  x550.x550VpdPointerZero = true;
  EXPECT_EQ(BuildNvmImage(x550)[47], 0);
  EXPECT_FALSE(DescribeNvmImage(x550).vpdArea.has_value());
}

TEST(FixtureRecord, CurrentAndOldLayout) {
  const std::vector<uint8_t> current = SampleRecordBytes(SampleRecord{});
  ASSERT_EQ(current.size(), 195u);
  EXPECT_EQ(current[34], 32);
  // The current layout's first 185 bytes sum to 0 modulo 256.
  EXPECT_EQ(std::accumulate(current.begin(), current.begin() + 185, 0u) % 256, 0u);
  const std::vector<uint16_t> words = RecordNvmWords(current);
  EXPECT_EQ(words[0], 0x1A82);
  EXPECT_EQ(words[15], 0x0099);
  EXPECT_EQ(words[93], 0x0005);
  EXPECT_EQ(words[96], 0x7820);

  SampleRecord old;
  old.oldLayout = true;
  const std::vector<uint8_t> oldBytes = SampleRecordBytes(old);
  // The old layout differs: byte 34 is 16 rather than 32, the keywords V0, SN and VB sit at bytes
  // 51, 78 and 172, and its zero-sum span is the first 169 bytes.
  EXPECT_EQ(oldBytes[34], 16);
  EXPECT_EQ(std::string(oldBytes.begin() + 51, oldBytes.begin() + 53), "V0");
  EXPECT_EQ(std::string(oldBytes.begin() + 78, oldBytes.begin() + 80), "SN");
  EXPECT_EQ(std::string(oldBytes.begin() + 172, oldBytes.begin() + 174), "VB");
  EXPECT_EQ(std::accumulate(oldBytes.begin(), oldBytes.begin() + 169, 0u) % 256, 0u);
}

// The default PciAddress prints as 0000:03:00.0. A name is appended only to the function that has
// one.
TEST(FixtureMachine, LinesInTheStandInFormat) {
  SimMachine machine;
  FixtureOptions options;
  options.designation = "X520-2";
  options.subsystemId = 0x089E;
  machine.functions = ControllerFunctions(options, "X520-2.nvm", PciAddress{});
  machine.functions[1].name = "Intel(R) Ethernet Server Adapter X520-2";
  // The word offset prints as four hex digits (0x2F gives 002F) and the status as eight. The
  // checksum fault has neither, so its line ends after the kind.
  machine.faults.push_back({PciAddress{0, 3, 0, 1}, "read-word", 0x2F, 0xC86A2029u});
  machine.faults.push_back({PciAddress{}, "checksum", std::nullopt, std::nullopt});
  // A call fault prints its call number in hex, so 12 becomes "C".
  machine.callFaults.push_back({12, std::nullopt});
  machine.statsFile = "stats.txt";
  EXPECT_EQ(SimMachineText(machine),
            "# Simulated machine\n"
            "function 0000:03:00.0 8086 154D 8086 089E 01 X520-2.nvm\n"
            "function 0000:03:00.1 8086 154D 8086 089E 01 X520-2.nvm name Intel(R) Ethernet "
            "Server Adapter X520-2\n"
            "fault 0000:03:00.1 read-word 002F C86A2029\n"
            "fault 0000:03:00.0 checksum\n"
            "fault-call C\n"
            "stats stats.txt\n");
}

// The stand-in lists a scenario's card: its ports, then a further controller
// on the next device.
TEST(FixtureMachine, ScenarioIsListedByTheStandIn) {
  SimSession session;
  FixtureOptions first;
  first.designation = "E810";
  first.ports = 4;
  first.subsystemId = 0x1D91;
  // Four E810 ports go on device 0 of bus 3, and AddController puts another four on device 1, so
  // list index i is device i/4, function i%4.
  SimMachine machine = WriteDesignationScenario(session.Dir(), first);
  AddController(session.Dir(), machine, first);
  ASSERT_EQ(session.Start(), NAL_SUCCESS);
  ASSERT_EQ(CudlCountAdapters(session.Head()), 8u);
  for (uint32_t i = 0; i < 8; i++) {
    CUDL_ADAPTER_NODE *node = CudlGetAdapterByIndex(session.Head(), i);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->DeviceLocation.Pci.Fields.Bus, 3u);
    EXPECT_EQ(node->DeviceLocation.Pci.Fields.Device, i / 4);
    EXPECT_EQ(node->DeviceLocation.Pci.Fields.Function, i % 4);
    EXPECT_EQ(node->PciDevice.Header.DeviceId, 0x1593);
    EXPECT_EQ(node->PciDevice.Header.SubDeviceId, 0x1D91);
  }
  // The second controller's ports load their own image file.
  EXPECT_EQ(machine.functions[4].imageFile, "E810-2.nvm");
  NAL_ADAPTER_HANDLE handle = session.Open(0);
  ASSERT_NE(handle, nullptr);
  uint16_t checksumWord = 0;
  // Reading word 0x3F through the SDK on port 0 gives the same word as an in-memory build with the
  // same options, so the written file matches BuildNvmImage.
  ASSERT_EQ(NalReadEeprom16(handle, 0x3F, &checksumWord), NAL_SUCCESS);
  EXPECT_EQ(checksumWord, BuildNvmImage(first)[0x3F]);
}

TEST(FixtureImage, FileRoundTripIsLittleEndian) {
  SimSession session;
  const NvmImage image = {0x1234, 0xABCD};
  WriteNvmImage("two.nvm", image);
  EXPECT_EQ(ReadNvmImage("two.nvm"), image);
  FILE *file = std::fopen("two.nvm", "rb");
  unsigned char bytes[4] = {};
  ASSERT_EQ(std::fread(bytes, 1, 4, file), 4u);
  std::fclose(file);
  // The word 0x1234 is stored low byte first: 0x34, then 0x12.
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
}

}  // namespace
