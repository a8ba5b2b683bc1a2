// The image entry point on the simulated firmware: firmware checks, library
// bring-up and take-down, the shell glue, and main's exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/nal_sdk.h"
#include "platform/sdk_sim/sim_control.h"
#include "tests/unit/tool_run_support.h"

using namespace quillar_test;

namespace {

// Element n-1 is the line expected when constructor n fails; the test appends the general
// "UEFI/EADK library constructor failed." line after it.
const char *const kConstructorMessages[] = {
    "Wchar constructor failed\n",
    "UEFI Boot table library constructor failed\n",
    "Console stream device (stding, stdout, stderr) library constructor failed\n",
    "UEFI Runtime table library constructor failed\n",
    "UEFI library constructor failed\n",
    "UEFI Shell library constructor failed\n",
    "UEFI HII library constructor failed\n",
    "UEFI instance of the abstract Shell device constructor failed\n",
};

// Element n-1 is the line printed when FailingDestructor is n, so a test can find a given
// destructor's message in the console.
const char *const kDestructorMessages[] = {
    "UEFI instance of the abstract Shell device destructor failed\n",
    "UEFI Shell library destructor failed\n",
    "Console stream device (stding, stdout, stderr) library destructor failed\n",
    "Wchar destructor failed\n",
};

// One X710 port that Quillar.cfg names, so that main gets to its options.
void WriteOneMatchingNic() {
  // Device 1572 with subsystem 8086/0001 matches the DEVICE and SUBDEVICE lines of Quillar.cfg
  // below, so the scan finds one supported port.
  WriteText("SimMachine.txt", "function 0000:03:00.0 8086 1572 8086 0001 01 nic.bin\n");
  // 0x8000 words is 0x10000 bytes, all 0xFF.
  WriteErasedImage("nic.bin", 0x8000);
  WriteText("Quillar.cfg", "DEVICE:1572\nSUBDEVICE:0001\n");
}

// One condition of the entry point and what it must take down: how many of
// the eight constructors run (in order, the first up to the one that fails),
// whether the four destructors run, and how often NalExitOs is called.
struct ShutdownRow {
  std::string Condition;
  SimFirmwareConfig Config;
  const char *Argument;
  // Constructors c1 up to this number are expected in SimFirmwareLibraryCalls; 0 means none ran.
  int ConstructorsCalled;
  bool DestructorsRun;
  // How often NalExitOs is counted since the restart in RestartSdkCallCounts.
  uint32_t NalExitOsCalls;
};

// Nineteen rows: the null table, eight failing constructors, four early refusals, four failing
// destructors, and two runs that reach main.
std::vector<ShutdownRow> ShutdownRows() {
  std::vector<ShutdownRow> rows;
  SimFirmwareConfig config = SimFirmwareDefaults();
  // Nothing runs: an empty call string and no NalExitOs.
  config.NullSystemTable = true;
  rows.push_back({"null system table", config, "/V", 0, false, 0});
  // A failing constructor stops the chain at itself, so c1..cposition run and no destructor
  // follows.
  for (int position = 1; position <= 8; ++position) {
    config = SimFirmwareDefaults();
    config.FailingConstructor = position;
    rows.push_back({"constructor " + std::to_string(position) + " fails", config, "/V", position,
                    false, 0});
  }
  config = SimFirmwareDefaults();
  // UEFI 2.20, just below the 2.30 that the entry point requires.
  config.Revision = 0x00020014;
  // These three refusals come after all eight constructors, and all four destructors still run,
  // but no NalExitOs is counted.
  rows.push_back({"revision below UEFI 2.30", config, "/V", 8, true, 0});
  config = SimFirmwareDefaults();
  config.HasHiiDatabase = false;
  rows.push_back({"no HII database", config, "/V", 8, true, 0});
  config = SimFirmwareDefaults();
  config.HasPciRootBridge = false;
  rows.push_back({"NalInitializeOs fails", config, "/V", 8, true, 0});
  // main never runs, so the entry point's call is the only one.
  config = SimFirmwareDefaults();
  config.Shell = SIM_SHELL_NONE;
  rows.push_back({"no shell protocol", config, "/V", 8, true, 1});
  // main calls NalExitOs at its end, the entry point once more after it.
  for (int position = 1; position <= 4; ++position) {
    config = SimFirmwareDefaults();
    config.FailingDestructor = position;
    // A failing destructor changes neither the destructor chain nor the two NalExitOs calls.
    rows.push_back({"destructor " + std::to_string(position) + " fails", config, "/V", 8, true, 2});
  }
  rows.push_back({"normal run", SimFirmwareDefaults(), "/V", 8, true, 2});
  // "/Z" is refused by main as a bad parameter, yet main still reaches its own NalExitOs.
  rows.push_back({"bad parameter", SimFirmwareDefaults(), "/Z", 8, true, 2});
  return rows;
}

std::string ExpectedLibraryCalls(int constructors, bool destructors) {
  std::string calls;
  for (int position = 1; position <= constructors; ++position) {
    calls += (calls.empty() ? "c" : " c") + std::to_string(position);
  }
  // The destructors flag gates the whole loop: false adds nothing.
  for (int position = 1; destructors && position <= 4; ++position) {
    calls += (calls.empty() ? "d" : " d") + std::to_string(position);
  }
  return calls;
}

// The SDK stand-in counts calls from its latest NalInitializeOs on; one
// without a system table restarts the counts and brings nothing up. A run
// that gets as far as NalInitializeOs restarts them again, before any
// NalExitOs of its own.
void RestartSdkCallCounts() { NalInitializeOs(nullptr, nullptr); }

}  // namespace

// One folder and one set of machine files serve every row; only the firmware configuration and
// argument change.
TEST(Startup, EachConditionRunsTheDestructorsAndNalExitOsItMust) {
  WorkFolder folder;
  WriteOneMatchingNic();
  for (const ShutdownRow &row : ShutdownRows()) {
    SCOPED_TRACE(row.Condition);
    // Without this, each row's NalExitOs count would add to the previous row's.
    RestartSdkCallCounts();
    RunTool({row.Argument}, row.Config);
    EXPECT_EQ(SimFirmwareLibraryCalls(),
              ExpectedLibraryCalls(row.ConstructorsCalled, row.DestructorsRun));
    EXPECT_EQ(SimCallCount(SIM_OP_NAL_EXIT_OS), row.NalExitOsCalls);
  }
}

TEST(Startup, NullSystemTableEndsAtOnceWithInvalidParameter) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.NullSystemTable = true;
  const ToolRun run = RunTool({"/?"}, config);
  EXPECT_EQ(run.Console, "");
  // The exact value and the empty console show the entry point returned before anything printed.
  EXPECT_EQ(run.Status, 0x8000000000000002ULL);
}

TEST(Startup, EachFailingConstructorIsReportedAndStopsTheRunWithoutDestructors) {
  WorkFolder folder;
  for (int position = 1; position <= 8; ++position) {
    SCOPED_TRACE(position);
    SimFirmwareConfig config = SimFirmwareDefaults();
    config.FailingConstructor = position;
    config.ConstructorStatus = EFI_OUT_OF_RESOURCES;
    // If any destructor ran it would add its message, so exact equality of the console proves none
    // did.
    config.FailingDestructor = 1;  // would print if any destructor ran
    const ToolRun run = RunTool({}, config);
    EXPECT_EQ(run.Console, std::string(kConstructorMessages[position - 1]) +
                               "UEFI/EADK library constructor failed.\n");
    // The run's status is the failing constructor's status, passed through unchanged.
    EXPECT_EQ(run.Status, EFI_OUT_OF_RESOURCES);
  }
}

TEST(Startup, RevisionBelowUefi230IsRefusedAfterTheDestructors) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.Revision = 0x00020014;  // UEFI 2.20
  config.FailingDestructor = 3;
  const ToolRun run = RunTool({}, config);
  // The refusal comes first and destructor 3's message after it, so the destructors run after the
  // revision check.
  EXPECT_EQ(run.Console, std::string("This application supports only UEFI 2.30 (and later). Sorry.\n") +
                             kDestructorMessages[2]);
  EXPECT_TRUE(EFI_ERROR(run.Status));
}

TEST(Startup, RevisionOfExactlyUefi230Passes) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  // Exactly 2.30; rfind(..., 0) == 0 checks that the console begins with the banner, i.e. main
  // ran.
  config.Revision = 0x0002001E;
  const ToolRun run = RunTool({}, config);
  EXPECT_EQ(run.Console.rfind(Banner(), 0), 0u) << run.Console;
  EXPECT_EQ(run.Status, 0u);
}

TEST(Startup, MissingHiiDatabaseEndsWithTheLookupStatus) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.HasHiiDatabase = false;
  const ToolRun run = RunTool({}, config);
  EXPECT_EQ(run.Console, "This application requires UEFI HII protocol for proper working. Sorry.\n");
  // The status of the failed HII lookup; the console holds only the refusal line.
  EXPECT_EQ(run.Status, 0x800000000000000EULL);
}

TEST(Startup, SdkWithoutPciAccessIsReported) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.HasPciRootBridge = false;
  config.FailingDestructor = 4;
  const ToolRun run = RunTool({}, config);
  // Destructor 4's message follows the NAL failure line, so the destructors run after
  // NalInitializeOs fails.
  EXPECT_EQ(run.Console, std::string("NAL OS initialization failed.\n") + kDestructorMessages[3]);
  EXPECT_TRUE(EFI_ERROR(run.Status));
}

TEST(Startup, WithoutAnyShellProtocolMainDoesNotRun) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.Shell = SIM_SHELL_NONE;
  config.FailingDestructor = 2;
  const ToolRun run = RunTool({"/?"}, config);
  // Only destructor 2's message and no banner: main never ran, even for "/?".
  EXPECT_EQ(run.Console, kDestructorMessages[1]);
  EXPECT_EQ(run.Status, 0xFFFFFFFFFFFFFFFFULL);
}

TEST(Startup, OlderShellInterfaceStillDeliversTheArguments) {
  WorkFolder folder;
  WriteOneMatchingNic();
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.Shell = SIM_SHELL_INTERFACE_ONLY;
  // main's bad-parameter error for "/X" and status 3 show that the arguments reached main through
  // the older interface.
  const ToolRun run = RunTool({"/X"}, config);
  EXPECT_NE(run.Console.find("Error: Bad command line parameter \"/X\"\n\n"), std::string::npos)
      << run.Console;
  EXPECT_EQ(run.Status, 3u);
}

TEST(Startup, FailingDestructorIsReportedAndTheRunKeepsMainsStatus) {
  WorkFolder folder;
  WriteOneMatchingNic();
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.FailingDestructor = 2;
  const ToolRun run = RunTool({"/Y"}, config);
  const std::string tail = std::string("Error: Bad command line parameter \"/Y\"\n\n") +
                           kDestructorMessages[1];
  ASSERT_GE(run.Console.size(), tail.size());
  // The destructor message must come last, after main's error, and main's status 3 survives the
  // failing destructor.
  EXPECT_EQ(run.Console.substr(run.Console.size() - tail.size()), tail);
  EXPECT_EQ(run.Status, 3u);
}

TEST(Startup, RepeatedRunsShutTheSdkDownCleanlyEachTime) {
  WorkFolder folder;
  WriteOneMatchingNic();
  // Three runs in one process must each print the same banner and scan line; state left over from
  // one shutdown would change a later run.
  for (int i = 0; i < 3; ++i) {
    const ToolRun run = RunTool({"/V"});
    EXPECT_EQ(run.Console, Banner() + "+ Found NIC1 with SVID/SSID 8086/0001.\n");
    EXPECT_EQ(run.Status, 0u);
  }
}
