// The image entry point on the simulated firmware: firmware checks, library
// bring-up and take-down, the shell glue, and main's exit status.
#include <gtest/gtest.h>

#include "tests/unit/tool_run_support.h"

using namespace quillar_test;

namespace {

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

const char *const kDestructorMessages[] = {
    "UEFI instance of the abstract Shell device destructor failed\n",
    "UEFI Shell library destructor failed\n",
    "Console stream device (stding, stdout, stderr) library destructor failed\n",
    "Wchar destructor failed\n",
};

// One X710 port that Quillar.cfg names, so that main gets to its options.
void WriteOneMatchingNic() {
  WriteText("SimMachine.txt", "function 0000:03:00.0 8086 1572 8086 0001 01 nic.bin\n");
  WriteErasedImage("nic.bin", 0x8000);
  WriteText("Quillar.cfg", "DEVICE:1572\nSUBDEVICE:0001\n");
}

}  // namespace

TEST(Startup, NullSystemTableEndsAtOnceWithInvalidParameter) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.NullSystemTable = true;
  const ToolRun run = RunTool({"/?"}, config);
  EXPECT_EQ(run.Console, "");
  EXPECT_EQ(run.Status, 0x8000000000000002ULL);
}

TEST(Startup, EachFailingConstructorIsReportedAndStopsTheRunWithoutDestructors) {
  WorkFolder folder;
  for (int position = 1; position <= 8; ++position) {
    SCOPED_TRACE(position);
    SimFirmwareConfig config = SimFirmwareDefaults();
    config.FailingConstructor = position;
    config.ConstructorStatus = EFI_OUT_OF_RESOURCES;
    config.FailingDestructor = 1;  // would print if any destructor ran
    const ToolRun run = RunTool({}, config);
    EXPECT_EQ(run.Console, std::string(kConstructorMessages[position - 1]) +
                               "UEFI/EADK library constructor failed.\n");
    EXPECT_EQ(run.Status, EFI_OUT_OF_RESOURCES);
  }
}

TEST(Startup, RevisionBelowUefi230IsRefusedAfterTheDestructors) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.Revision = 0x00020014;  // UEFI 2.20
  config.FailingDestructor = 3;
  const ToolRun run = RunTool({}, config);
  EXPECT_EQ(run.Console, std::string("This application supports only UEFI 2.30 (and later). Sorry.\n") +
                             kDestructorMessages[2]);
  EXPECT_TRUE(EFI_ERROR(run.Status));
}

TEST(Startup, RevisionOfExactlyUefi230Passes) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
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
  EXPECT_EQ(run.Status, 0x800000000000000EULL);
}

TEST(Startup, SdkWithoutPciAccessIsReported) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.HasPciRootBridge = false;
  config.FailingDestructor = 4;
  const ToolRun run = RunTool({}, config);
  EXPECT_EQ(run.Console, std::string("NAL OS initialization failed.\n") + kDestructorMessages[3]);
  EXPECT_TRUE(EFI_ERROR(run.Status));
}

TEST(Startup, WithoutAnyShellProtocolMainDoesNotRun) {
  WorkFolder folder;
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.Shell = SIM_SHELL_NONE;
  config.FailingDestructor = 2;
  const ToolRun run = RunTool({"/?"}, config);
  EXPECT_EQ(run.Console, kDestructorMessages[1]);
  EXPECT_EQ(run.Status, 0xFFFFFFFFFFFFFFFFULL);
}

TEST(Startup, OlderShellInterfaceStillDeliversTheArguments) {
  WorkFolder folder;
  WriteOneMatchingNic();
  SimFirmwareConfig config = SimFirmwareDefaults();
  config.Shell = SIM_SHELL_INTERFACE_ONLY;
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
  EXPECT_EQ(run.Console.substr(run.Console.size() - tail.size()), tail);
  EXPECT_EQ(run.Status, 3u);
}

TEST(Startup, RepeatedRunsShutTheSdkDownCleanlyEachTime) {
  WorkFolder folder;
  WriteOneMatchingNic();
  for (int i = 0; i < 3; ++i) {
    const ToolRun run = RunTool({"/V"});
    EXPECT_EQ(run.Console, Banner() + "+ Found NIC1 with SVID/SSID 8086/0001.\n");
    EXPECT_EQ(run.Status, 0u);
  }
}
