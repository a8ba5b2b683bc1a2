// The multi-controller card test over every subsystem ID that marks such a
// card, and over IDs next to them that do not: each NIC of one simulated
// machine carries one ID, and the test must name the card correctly and hand
// its subsystem ID back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "nic/adapter_list.h"
#include "nic/controller_type.h"
#include "nic/worker_state.h"
#include "tests/unit/tool_run_support.h"
#include "tools/fixtures/sim_session.h"

using namespace quillar_test;
using quillar_fixture::SimSession;

namespace {

struct SubsystemCase {
  uint32_t SubsystemId;
  bool MultiController;
};

const SubsystemCase kSubsystemCases[] = {
    // The thirteen multi-controller cards.
    {0x089E, true},
    {0x0847, true},
    {0x0869, true},
    {0x085E, true},
    {0x0873, true},
    {0x0904, true},
    {0x091A, true},
    {0x091B, true},
    {0x091F, true},
    {0x0949, true},
    {0x094E, true},
    {0x1D91, true},
    {0x1E2E, true},
    // Neighbours of members, the ID of an ordinary card, and the extremes.
    {0x089F, false},
    {0x0848, false},
    {0x091C, false},
    {0x1D90, false},
    {0x1E2F, false},
    {0x1B51, false},
    {0x0000, false},
    {0xFFFF, false},
};

}  // namespace

TEST(CardTopology, EachMultiControllerSubsystemIdAndNoOtherMarksTheCard) {
  SimSession session;
  // NICn is the n-th case, each on a bus of its own with its own image.
  std::string machine;
  int bus = 1;
  for (const SubsystemCase &entry : kSubsystemCases) {
    char line[120];
    snprintf(line, sizeof(line), "function 0000:%02X:00.0 8086 1593 8086 %04X 01 nic%d.bin\n",
             bus, entry.SubsystemId, bus);
    machine += line;
    WriteErasedImage("nic" + std::to_string(bus) + ".bin", 0x8000);
    ++bus;
  }
  WriteText("SimMachine.txt", machine);
  ASSERT_EQ(session.Start(), 0u);
  const uint32_t cases = sizeof(kSubsystemCases) / sizeof(kSubsystemCases[0]);
  ASSERT_EQ(CreateNicList(session.HeadAddress()), cases);

  for (uint32_t nic = 1; nic <= cases; ++nic) {
    const SubsystemCase &entry = kSubsystemCases[nic - 1];
    SCOPED_TRACE(testing::Message() << "subsystem ID 0x" << std::hex << entry.SubsystemId);
    uint32_t handedBack = 0xDEADBEEF;
    EXPECT_EQ(IsMultiControllerCard(nic, session.HeadAddress(), &handedBack),
              entry.MultiController);
    EXPECT_EQ(handedBack, entry.SubsystemId);
  }
}

// A further controller belongs to the chosen NIC's card where only the
// card's own controller can sit (the chosen bus, or before its ports the bus
// right below), whatever it reports. Elsewhere on the chosen segment, the bus
// right after the chosen one's among them, where the next slot's card may
// sit, it belongs only when it reports the chosen NIC's subsystem vendor and
// subsystem IDs. On another segment it never belongs, whatever it reports or
// whether it can report at all. Its identity is read only where its place
// does not make it the card's.
TEST(CardTopology, AFurtherControllerIsTheCardsByItsPlaceOrElseByItsIdentity) {
  SimSession session;
  WriteText("SimMachine.txt",
            "function 0000:04:00.0 8086 1572 8086 0001 01 n0.bin\n"
            "function 0000:05:00.0 8086 1593 8086 0847 01 n1.bin\n"  // the chosen NIC2
            "function 0000:05:01.0 8086 1572 8086 0001 01 n2.bin\n"
            "function 0000:06:00.0 8086 1572 8086 0847 01 n3.bin\n"
            "function 0000:06:01.0 8086 1572 8086 0001 01 n4.bin\n"
            "function 0000:09:00.0 8086 1593 8086 0847 01 n5.bin\n"
            "function 0000:0b:00.0 8086 1593 1028 0847 01 n6.bin\n"
            "function 0000:0d:00.0 8086 1593 8086 0001 01 n7.bin\n"
            "function 0000:0f:00.0 8086 1593 8086 0847 01 n8.bin\n"
            "function 0001:04:00.0 8086 1593 8086 0847 01 n9.bin\n"
            "function 0001:05:00.0 8086 1593 8086 0847 01 n10.bin\n"
            "function 0001:06:00.0 8086 1593 8086 0847 01 n11.bin\n"
            "fault 0000:0f:00.0 vendor-info\n"
            "fault 0001:06:00.0 vendor-info\n");
  for (int i = 0; i < 12; ++i) WriteErasedImage("n" + std::to_string(i) + ".bin", 0x8000);
  ASSERT_EQ(session.Start(), 0u);
  ASSERT_EQ(CreateNicList(session.HeadAddress()), 12u);
  WorkerState state;
  memset(&state, 0, sizeof(state));
  state.Nic = 2;
  state.ListHead = session.HeadAddress();
  state.SubsystemId = 0x0847;
  state.PciDevice = CudlGetAdapterPciDevice(CudlGetAdapterByIndex(session.Head(), 1));

  struct MemberCase {
    uint32_t Index;
    bool Before;
    CardMembership Expected;
    uint16_t IdentitySsid;  // what the identity read gave; 0 when not read
    bool IdentityUnread;    // the identity read failed
  };
  const MemberCase cases[] = {
      {0, true, CARD_MEMBER, 0, false},         // the bus below, on that side: its own SSID is no matter
      {0, false, CARD_OTHER, 0x0001, false},    // the bus below, but it should follow the ports
      {2, false, CARD_MEMBER, 0, false},        // the chosen bus, another model with its own SSID
      {2, true, CARD_MEMBER, 0, false},
      {3, false, CARD_MEMBER, 0x0847, false},   // the bus after, another model with the card's IDs
      {4, false, CARD_OTHER, 0x0001, false},    // the bus after, its own SSID: the next slot's card
      {4, true, CARD_OTHER, 0x0001, false},
      {5, false, CARD_MEMBER, 0x0847, false},   // elsewhere, with the card's IDs
      {6, false, CARD_OTHER, 0x0847, false},    // elsewhere, another subsystem vendor
      {7, false, CARD_OTHER, 0x0001, false},    // elsewhere, another subsystem ID
      {8, false, CARD_MEMBERSHIP_UNKNOWN, 0, true},  // elsewhere, identity unreadable
      // Another segment, with the card's IDs: the bus below (before the
      // ports), the chosen bus, and the bus after; there an unreadable
      // identity does not make it the card's either.
      {9, true, CARD_OTHER, 0x0847, false},
      {10, false, CARD_OTHER, 0x0847, false},
      {10, true, CARD_OTHER, 0x0847, false},
      {11, false, CARD_OTHER, 0, true},
  };
  for (const MemberCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.Index) + (c.Before ? " before" : " after"));
    NAL_VENDOR_INFO identity;
    memset(&identity, 0xEE, sizeof(identity));
    NAL_STATUS status = 0xEEEEEEEEu;
    EXPECT_EQ(FurtherControllerMembership(&state, session.Open(c.Index), c.Index, c.Before,
                                          &identity, &status),
              c.Expected);
    EXPECT_EQ(identity.SubDeviceId, c.IdentitySsid);
    EXPECT_EQ(status != NAL_SUCCESS, c.IdentityUnread);
  }
}

// The chosen NIC's identity is read twice in a run: by the lookup, which
// chose it for its subsystem ID, and by the multi-controller test. When the
// second read fails, the test goes on with the ID the lookup read, so the
// card keeps its shape; a NIC the lookup did not choose has no ID to go on
// with and reports 0.
TEST(CardTopology, AFailedSecondReadOfTheChosenNicsIdentityKeepsTheLookupsSubsystemId) {
  SimSession session;
  // Calls: the session's scan 1 and the list's 2; the lookup's open and
  // identity of NIC1 (3, 4) and NIC2 (5, 6); the first test's NIC1 (7, 8)
  // and NIC2 (9, 10: the identity fails); the second test's NIC1 (11, 12:
  // the identity fails); a new scan 13; the last test's NIC1 (14, 15) and
  // NIC2 (16, 17: the identity fails).
  WriteText("SimMachine.txt",
            "function 0000:1a:00.0 8086 1593 8086 1D91 01 a.bin\n"
            "function 0000:2a:00.0 8086 1528 8086 0847 01 b.bin\n"
            "fault-call a\nfault-call c\nfault-call 11\n");
  WriteErasedImage("a.bin", 0x8000);
  WriteErasedImage("b.bin", 0x8000);
  WriteText("Quillar.cfg", "DEVICE:1528\nSUBDEVICE:0847\n");
  ASSERT_EQ(session.Start(), 0u);
  CreateNicList(session.HeadAddress());
  uint32_t nic = 0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(findNICfromQuillarfile(&nic, session.HeadAddress()), 0u);
  ASSERT_EQ(nic, 2u);

  uint32_t chosenId = 0xFFFF, otherId = 0xFFFF;
  const bool chosenMulti = IsMultiControllerCard(2, session.HeadAddress(), &chosenId);
  const bool otherMulti = IsMultiControllerCard(1, session.HeadAddress(), &otherId);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(chosenMulti);
  EXPECT_EQ(chosenId, 0x0847u);
  EXPECT_FALSE(otherMulti);
  EXPECT_EQ(otherId, 0u);
  // Every failed read is still said.
  EXPECT_EQ(console,
            "+ Found NIC2 with SVID/SSID 8086/0847.\n"
            "GetSubDevIDfromNIC. Error : Failed to read EEPROM or EEPROM image.\n"
            "GetSubDevIDfromNIC. Error : Failed to read EEPROM or EEPROM image.\n");
  // A new list forgets the lookup's choice: NIC2's failed read now leaves
  // no ID.
  CreateNicList(session.HeadAddress());
  testing::internal::CaptureStdout();
  uint32_t id = 0xFFFF;
  EXPECT_FALSE(IsMultiControllerCard(2, session.HeadAddress(), &id));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(id, 0u);
}
