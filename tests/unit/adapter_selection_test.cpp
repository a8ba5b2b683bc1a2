// Reading Quillar.cfg, choosing the adapter, the controller type from the
// SDK's product name, and the ports of the chosen card.
#include <gtest/gtest.h>

#include <cstring>

#include "nic/adapter_list.h"
#include "nic/card_topology.h"
#include "nic/controller_type.h"
#include "tests/unit/tool_run_support.h"
#include "tools/fixtures/sim_session.h"

using namespace quillar_test;
using quillar_fixture::SimSession;

namespace {

struct ConfigCase {
  const char *Text;
  const char *Vendor;
  const char *Device;
  const char *SubVendor;
  const char *SubDevice;
};

}  // namespace

TEST(ConfigFile, EachLineGoesToTheFieldOfItsFirstKeyword) {
  const ConfigCase cases[] = {
      {"DEVICE:1593\nSUBDEVICE:0002\n", "", "1593", "", "0002"},
      {"SUBVENDOR:8086\nVENDOR:1111\n", "1111", "", "8086", ""},
      {"SUBDEVICE:0002\n", "", "", "", "0002"},
      {"device:1593\n", "", "", "", ""},
      {"x:12 DEVICE:1593\n", "", "12", "", ""},
      {"DEVICE: 1593 more words\r\n", "", "1593", "", ""},
      {"DEVICE:15ff\nDEVICE:1593\n", "", "1593", "", ""},
      {"DEVICE:1593\n:DEVICE:1111\nDEVICE:   \n", "", "1593", "", ""},
      {"# comment\n\nVENDOR:8086 # Intel\n", "8086", "", "", ""},
      // A value of more than four characters is not taken in part.
      {"DEVICE:1593\nDEVICE:15931\n", "", "1593", "", ""},
      // Nor is a line whose text before the colon does not fit.
      {"DEVICE:1593\nA very long comment line that mentions DEVICE:1111\n", "", "1593", "", ""},
  };
  WorkFolder folder;
  for (const ConfigCase &c : cases) {
    SCOPED_TRACE(c.Text);
    WriteText("Quillar.cfg", c.Text);
    ConfigRecord record;
    std::memset(&record, 0, sizeof(record));
    EXPECT_EQ(ReadConfigFile("Quillar.cfg", &record), 1);
    EXPECT_STREQ(record.Vendor, c.Vendor);
    EXPECT_STREQ(record.Device, c.Device);
    EXPECT_STREQ(record.SubVendor, c.SubVendor);
    EXPECT_STREQ(record.SubDevice, c.SubDevice);
  }
}

TEST(ConfigFile, LongLinesArriveInPiecesAndNeverOverrunTheFields) {
  WorkFolder folder;
  // 250 characters before the keyword: the keyword lands in a later piece.
  WriteText("Quillar.cfg", std::string(250, 'x') + "DEVICE:1593\n" + std::string(500, ':') +
                               "\nSUBDEVICE:" + std::string(300, '7') + "\n");
  struct {
    ConfigRecord Record;
    char Guard[16];
  } guarded;
  std::memset(&guarded, 0, sizeof(guarded));
  EXPECT_EQ(ReadConfigFile("Quillar.cfg", &guarded.Record), 1);
  for (char byte : guarded.Guard) EXPECT_EQ(byte, 0);
  EXPECT_LT(std::strlen(guarded.Record.SubDevice), 5u);
}

TEST(ConfigFile, MissingFileIsReportedAndLeavesTheRecordAlone) {
  WorkFolder folder;
  ConfigRecord record;
  std::memset(&record, 'z', sizeof(record));
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReadConfigFile("Quillar.cfg", &record), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Quillar.cfg file not found!!!\n");
  EXPECT_EQ(record.Device[0], 'z');
}

TEST(AdapterChoice, FirstMatchInListOrderWinsAndEarlierNicsStayOpen) {
  SimSession session;
  WriteText("SimMachine.txt",
            "function 0000:05:00.0 8086 1593 8086 0002 01 e.bin\n"
            "function 0000:02:00.1 8086 1593 8086 0002 01 b.bin\n"
            "function 0000:02:00.0 8086 1593 8086 0001 01 b.bin\n"
            "function 0000:01:00.0 8086 1593 1111 0002 01 a.bin\n");
  WriteErasedImage("a.bin", 0x8000);
  WriteErasedImage("b.bin", 0x8000);
  WriteErasedImage("e.bin", 0x8000);
  // Another subsystem vendor is no obstacle: only DEVICE and SUBDEVICE count.
  WriteText("Quillar.cfg", "VENDOR:0000\nSUBVENDOR:0000\nDEVICE:1593\nSUBDEVICE:0002\n");
  ASSERT_EQ(session.Start(), 0u);
  ASSERT_EQ(CreateNicList(session.HeadAddress()), 4u);
  uint32_t nic = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(findNICfromQuillarfile(&nic, session.HeadAddress()), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "+ Found NIC1 with SVID/SSID 1111/0002.\n");
  EXPECT_EQ(nic, 1u);

  // 02:00.0 comes before 02:00.1 in the list whatever the file's order.
  WriteText("Quillar.cfg", "DEVICE:1593\nSUBDEVICE:0001\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(findNICfromQuillarfile(&nic, session.HeadAddress()), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "+ Found NIC2 with SVID/SSID 8086/0001.\n");
  EXPECT_EQ(nic, 2u);
  // The lookup leaves the NICs it passed open, and opens none after its choice.
  EXPECT_NE(CudlGetAdapterHandle(CudlGetAdapterByIndex(*session.HeadAddress(), 0)), nullptr);
  EXPECT_NE(CudlGetAdapterHandle(CudlGetAdapterByIndex(*session.HeadAddress(), 1)), nullptr);
  EXPECT_EQ(CudlGetAdapterHandle(CudlGetAdapterByIndex(*session.HeadAddress(), 2)), nullptr);
  EXPECT_EQ(CudlGetAdapterHandle(CudlGetAdapterByIndex(*session.HeadAddress(), 3)), nullptr);
}

TEST(AdapterChoice, OpenFailuresAreReportedAndTheWalkGoesOn) {
  struct FaultCase {
    const char *Fault;
    const char *Console;
  };
  const FaultCase cases[] = {
      // No handle: the identity cannot be read, so NIC1 is passed over.
      {"fault 0000:01:00.0 init C86B6009\n",
       "findNICfromQuillarfile - CULD Status error : NAL could not initialize adapter.\n"
       "findNICfromQuillarfile - NAL Status error : Adapter handle is invalid.\n"
       "+ Found NIC2 with SVID/SSID 8086/0002.\n"},
      // A family set-up status with a valid handle: NIC1 can still be chosen.
      {"fault 0000:01:00.0 init-status C86A0A05\n",
       "findNICfromQuillarfile - CULD Status error : Admin Queue API version is not "
       "supported by this software.\n"
       "+ Found NIC1 with SVID/SSID 8086/0002.\n"},
  };
  for (const FaultCase &c : cases) {
    SCOPED_TRACE(c.Fault);
    SimSession session;
    WriteText("SimMachine.txt",
              std::string("function 0000:01:00.0 8086 1593 8086 0002 01 a.bin\n"
                          "function 0000:02:00.0 8086 1593 8086 0002 01 b.bin\n") +
                  c.Fault);
    WriteErasedImage("a.bin", 0x8000);
    WriteErasedImage("b.bin", 0x8000);
    WriteText("Quillar.cfg", "DEVICE:1593\nSUBDEVICE:0002\n");
    ASSERT_EQ(session.Start(), 0u);
    CreateNicList(session.HeadAddress());
    uint32_t nic = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(findNICfromQuillarfile(&nic, session.HeadAddress()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Console);
  }
}

TEST(ControllerType, ProductNamesGiveTheFirstDesignationInTableOrder) {
  struct NameCase {
    const char *Name;
    int32_t Type;
    const char *Message;
  };
  const NameCase cases[] = {
      {"Intel(R) Ethernet Controller X710 for 10GbE SFP+", 3, ""},
      {"Intel(R) Ethernet Controller XL710 for 40GbE QSFP+", 3,
       "GetLANControllerName. Error : Not enough space\n"},
      {"Intel(R) Ethernet Converged Network Adapter XL710-Q2", 0,
       "GetLANControllerName. Error : Not enough space\n"},
      {"Intel(R) Gigabit 4P X540/I350 rNDC", 1, ""},
      {"Intel(R) Ethernet 10G 4P X710/I350 rNDC", 2, ""},
      {"Intel(R) Ethernet Controller XXV710", 4, ""},
      {"Intel(R) Ethernet Server Adapter X520-2", 6, ""},
      {"Intel(R) 82599 10 Gigabit", 6, ""},
      {"Intel(R) Ethernet Controller X550", 5, ""},
      {"Intel(R) I210 Gigabit", 7, ""},
      {"Intel(R) Ethernet Controller E810-C", 8, ""},
      {"Intel(R) Ethernet Controller E830-CC", 9, ""},
      {"Intel(R) Ethernet Controller E610", 10, ""},
      {"Intel(R) Ethernet Controller e810", 0, ""},
      {"Unknown Device", 0, ""},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.Name);
    SimSession session;
    WriteErasedImage("a.bin", 0x8000);
    WriteText("SimMachine.txt",
              std::string("function 0000:01:00.0 8086 1593 8086 0002 01 a.bin name ") + c.Name +
                  "\n");
    ASSERT_EQ(session.Start(), 0u);
    CreateNicList(session.HeadAddress());
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetLANControllerName(1, session.HeadAddress()), c.Type);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Message);
    EXPECT_EQ(GetLANControllerName(2, session.HeadAddress()), 0);
    EXPECT_EQ(GetLANControllerName(0, session.HeadAddress()), 0);
  }
}

// NIC1: a single-port card; NIC2..NIC5: a four-port card; NIC6..NIC10 and
// NIC11..NIC15: two five-function devices with equal bus and device numbers
// (09:00) on two PCI segments.
static void StartTopologyMachine(SimSession &session) {
  std::string machine;
  machine += "function 0000:01:00.0 8086 1572 8086 0001 01 a.bin\n";
  for (int f = 0; f < 4; ++f)
    machine += "function 0000:03:00." + std::to_string(f) + " 8086 1572 8086 0001 01 b.bin\n";
  for (int f = 0; f < 5; ++f) {
    machine += "function 0000:09:00." + std::to_string(f) + " 8086 1572 8086 0001 01 c.bin\n";
    machine += "function 0001:09:00." + std::to_string(f) + " 8086 1572 8086 0001 01 d.bin\n";
  }
  WriteText("SimMachine.txt", machine);
  for (const char *image : {"a.bin", "b.bin", "c.bin", "d.bin"}) WriteErasedImage(image, 0x8000);
  ASSERT_EQ(session.Start(), 0u);
  ASSERT_EQ(CreateNicList(session.HeadAddress()), 15u);
}

TEST(CardTopology, PortsAreTheEntriesOnTheChosenNicsSegmentBusAndDevice) {
  SimSession session;
  StartTopologyMachine(session);
  uint16_t count = 99;
  uint16_t list[NIC_LIST_MAX + 1];
  for (uint16_t &entry : list) entry = 0xEEEE;
  FindSiblingNics(4, &count, list, session.HeadAddress());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::vector<uint16_t>(list, list + 5), (std::vector<uint16_t>{2, 3, 4, 5, 0xEEEE}));

  FindSiblingNics(1, &count, list, session.HeadAddress());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0], 1);

  // Equal bus and device numbers on another segment are another card.
  for (uint16_t &entry : list) entry = 0xEEEE;
  FindSiblingNics(15, &count, list, session.HeadAddress());
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<uint16_t>(list, list + 6),
            (std::vector<uint16_t>{11, 12, 13, 14, 15, 0xEEEE}));
  FindSiblingNics(6, &count, list, session.HeadAddress());
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<uint16_t>(list, list + 6),
            (std::vector<uint16_t>{6, 7, 8, 9, 10, 0xEEEE}));

  count = 77;
  list[0] = 0xEEEE;
  FindSiblingNics(16, &count, list, session.HeadAddress());
  EXPECT_EQ(count, 77);
  EXPECT_EQ(list[0], 0xEEEE);

  ListFirstNics(&count, list, session.HeadAddress());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::vector<uint16_t>(list, list + 5), (std::vector<uint16_t>{1, 2, 3, 4, 10}));
  ListNicsFrom(12, &count, list, session.HeadAddress());
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::vector<uint16_t>(list, list + 5), (std::vector<uint16_t>{13, 14, 15, 4, 10}));
}

// Where a card's further controller may lie: the device right after the
// chosen NIC's own ports, never one of those ports, never across a segment.
TEST(CardTopology, TheNextControllerIsTheDeviceRightAfterTheChosenNicsPorts) {
  SimSession session;
  StartTopologyMachine(session);
  struct NextCase {
    uint16_t Nic;
    uint32_t Next;  // 0-based index of the next controller's first port
  };
  for (const NextCase &c : {NextCase{1, 1}, NextCase{2, 5}, NextCase{4, 5}, NextCase{6, 10},
                            NextCase{11, 15}, NextCase{16, 15}, NextCase{0, 15}}) {
    SCOPED_TRACE(c.Nic);
    EXPECT_EQ(NextControllerIndex(c.Nic, session.HeadAddress()), c.Next);
  }
  struct FirstCase {
    uint32_t Index, First;
  };
  for (const FirstCase &c : {FirstCase{0, 0}, FirstCase{4, 1}, FirstCase{9, 5},
                             FirstCase{10, 10}, FirstCase{13, 10}}) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(ControllerFirstIndex(c.Index, session.HeadAddress()), c.First);
  }
  struct PortCase {
    uint16_t Nic;
    uint32_t Index;
    bool Next;
  };
  const PortCase ports[] = {
      {1, 1, true},   {1, 4, true},    {1, 5, false},  {1, 0, false}, {2, 5, true},
      {2, 9, true},   {2, 10, false},  {3, 2, false},  {6, 10, true}, {6, 14, true},
      {11, 15, false}, {11, 14, false},
  };
  for (const PortCase &c : ports) {
    SCOPED_TRACE(std::to_string(c.Nic) + " " + std::to_string(c.Index));
    EXPECT_EQ(IsPortOfNextController(c.Nic, c.Index, session.HeadAddress()), c.Next);
  }
}

// A card with two controllers has its own PCIe switch, and buses are
// numbered depth first: its controllers sit on consecutive buses, and the
// next slot's card on the bus after the card's last controller. Only the
// chosen NIC's own bus, and before its ports the bus right below, are the
// card's whichever of its controllers was chosen; on the same segment.
TEST(CardTopology, OnlyTheChosenBusAndTheBusBelowItBeforeItsPortsAreTheCards) {
  SimSession session;
  const char *locations[] = {"0000:00:00.0", "0000:04:00.0", "0000:05:00.0",
                             "0000:05:00.1", "0000:05:01.0", "0000:06:00.0",
                             "0000:07:00.0", "0000:ff:00.0", "0001:06:00.0"};
  std::string machine;
  for (const char *at : locations) {
    machine += std::string("function ") + at + " 8086 1593 8086 0001 01 a.bin\n";
  }
  WriteText("SimMachine.txt", machine);
  WriteErasedImage("a.bin", 0x8000);
  ASSERT_EQ(session.Start(), 0u);
  ASSERT_EQ(CreateNicList(session.HeadAddress()), 9u);
  struct BusCase {
    uint32_t Chosen, Other;  // 0-based list indexes, in the order above
    bool Before, OnCard;
  };
  const BusCase cases[] = {
      {2, 1, true, true},    {2, 1, false, false},  // bus 04 before bus 05, not after it
      {2, 4, false, true},   {2, 4, true, true},    // the chosen bus itself, either side
      {2, 3, false, true},                          // ... another function of it
      {2, 5, false, false},  {2, 5, true, false},   // bus 06: maybe the next slot's card
      {2, 6, false, false},  {2, 0, true, false},   // two buses away
      {2, 8, false, false},                         // bus 06 of another segment
      {7, 0, false, false},  {0, 7, true, false},   // no wrap between bus ff and bus 00
      {2, 20, false, false},                        // outside the list
  };
  for (const BusCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.Chosen) + " " + std::to_string(c.Other) + " " +
                 std::to_string(c.Before));
    EXPECT_EQ(OnCardBuses(c.Chosen, c.Other, c.Before, session.HeadAddress()), c.OnCard);
  }
}

TEST(CardTopology, MultiControllerCardsAreToldByTheirSubsystemId) {
  SimSession session;
  WriteText("SimMachine.txt",
            "function 0000:01:00.0 8086 1593 8086 1E2E 01 a.bin\n"
            "function 0000:02:00.0 8086 1593 8086 1B51 01 b.bin\n");
  WriteErasedImage("a.bin", 0x8000);
  WriteErasedImage("b.bin", 0x8000);
  ASSERT_EQ(session.Start(), 0u);
  CreateNicList(session.HeadAddress());
  uint32_t id = 0xFFFF;
  EXPECT_TRUE(IsMultiControllerCard(1, session.HeadAddress(), &id));
  EXPECT_EQ(id, 0x1E2Eu);
  EXPECT_FALSE(IsMultiControllerCard(2, session.HeadAddress(), &id));
  EXPECT_EQ(id, 0x1B51u);
  EXPECT_FALSE(IsMultiControllerCard(3, session.HeadAddress(), &id));
  EXPECT_EQ(id, 0u);
}
