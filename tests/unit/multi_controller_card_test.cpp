// The multi-controller card test over every subsystem ID that marks such a
// card, and over IDs next to them that do not: each NIC of one simulated
// machine carries one ID, and the test must name the card correctly and hand
// its subsystem ID back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "nic/adapter_list.h"
#include "nic/controller_type.h"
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
