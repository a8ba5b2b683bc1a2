// main on the simulated machine: the options, the banner, the choice of the
// adapter by Quillar.cfg, and the exit status.
#include <gtest/gtest.h>

#include "platform/sdk_sim/sim_control.h"
#include "tests/unit/tool_run_support.h"

using namespace quillar_test;

namespace {

const char kUsage[] =
    "Options:\n"
    "  /HELP or /?\n"
    "    Displays command line help.\n"
    "  /D\n"
    "    Dumps VPD structure contents to file.\n"
    "  /I\n"
    "    Import VPD information (Part Number, PCB Version, and Serial Number only) from file "
    "VPDInfo.txt.\n"
    "  /V\n"
    "    Show version.\n"
    "\n";

// Four single-port cards, listed out of PCI order in the machine file; in
// list order the third one is the first that Quillar.cfg names.
void WriteFourCards() {
  WriteText("SimMachine.txt",
            "# four cards\n"
            "function 0000:04:00.0 8086 1572 8086 0002 01 d.bin\n"
            "function 0000:01:00.0 8086 1521 8086 0002 01 a.bin\n"
            "function 0000:03:00.0 8086 1572 8086 0002 01 c.bin\n"
            "function 0000:02:00.0 8086 1572 8086 0003 01 b.bin\n");
  for (const char *image : {"a.bin", "b.bin", "c.bin", "d.bin"}) WriteErasedImage(image, 0x8000);
  WriteText("Quillar.cfg", "VENDOR:1234\nDEVICE:1572\nSUBVENDOR:4321\nSUBDEVICE:0002\n");
}

const char kFoundThird[] = "+ Found NIC3 with SVID/SSID 8086/0002.\n";

// "/D" on NIC3, whose erased VPD area dumps as the blank form.
const char kErasedDump[] =
    "VPD.\n"
    "VPD structure is saved in file VPDInfo.txt.\n"
    "ID                                 : \n"
    "Part Number       - Tag:   String: \n"
    "PCB Version       - Tag:   String: \n"
    "Serial Number     - Tag:   String: \n"
    "EEPROM Version    - Tag:   String: \n"
    "Total LAN         - Tag:   String: \n"
    "LAN1 MAC Address  - Tag:   String: \n"
    "LAN2 MAC Address  - Tag:   String: \n"
    "LAN3 MAC Address  - Tag:   String: \n"
    "LAN4 MAC Address  - Tag:   String: \n"
    "NIC Slot Info - Tag:   Type  :    Id  : \n"
    "\n";

struct OptionCase {
  std::vector<const char *> Arguments;
  std::string AfterLookup;
  EFI_STATUS Status;
  // The worker opens the chosen adapter and releases it once at its end;
  // usage, version and a bad option never get to the worker.
  uint32_t Releases;
};

}  // namespace

TEST(MainFlow, OptionsActOnlyAfterTheAdapterIsFound) {
  const OptionCase cases[] = {
      {{}, "", 0, 1},
      {{"/?"}, kUsage, 0, 0},
      {{"-?"}, kUsage, 0, 0},
      {{"HELP"}, kUsage, 0, 0},
      {{"/HELP"}, "Error: Bad command line parameter \"/HELP\"\n\n", 3, 0},
      {{"/X", "/Y"}, "Error: Bad command line parameter \"/Y\"\n\n", 3, 0},
      {{"/? /X"}, kUsage, 0, 0},  // one argument: only the character after the prefix counts
      {{"/?", "/X"}, kUsage, 0, 0},
      {{"/X", "/V"}, "", 0, 0},
      {{"/V", "/D"}, "", 0, 0},
      {{"/verbose"}, "", 0, 0},
      {{"/"}, "", 0, 1},
      {{"-"}, "", 0, 1},
      {{""}, kUsage, 0, 0},
      {{"/d"}, kErasedDump, 0, 1},  // either case
  };
  WorkFolder folder;
  WriteFourCards();
  for (const OptionCase &c : cases) {
    std::string joined;
    for (const char *argument : c.Arguments) joined += std::string("[") + argument + "]";
    SCOPED_TRACE(joined);
    std::vector<std::string> storage = {"Quillar.efi"};
    for (const char *argument : c.Arguments) storage.push_back(argument);
    std::vector<char *> argv;
    for (auto &argument : storage) argv.push_back(argument.data());
    testing::internal::CaptureStdout();
    const EFI_STATUS status =
        RunOnSimulatedFirmware(SimFirmwareDefaults(), static_cast<int>(argv.size()), argv.data());
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, Banner() + kFoundThird + c.AfterLookup);
    EXPECT_EQ(status, c.Status);
    // The counts stay readable after the run's NalExitOs.
    EXPECT_EQ(SimCallCount(SIM_OP_CUDL_RELEASE_ADAPTER), c.Releases);
  }
}

TEST(MainFlow, WithoutConfigurationFileNoAdapterIsChosenWhateverTheOptions) {
  WorkFolder folder;
  WriteFourCards();
  std::remove("Quillar.cfg");
  for (const char *option : {"/?", "/X", "/I"}) {
    const ToolRun run = RunTool({option});
    EXPECT_EQ(run.Console, Banner() + "Quillar.cfg file not found!!!\nNIC not found.\n");
    EXPECT_EQ(run.Status, 0u);
  }
}

TEST(MainFlow, ConfigurationThatMatchesNothingEndsWithNicNotFound) {
  WorkFolder folder;
  WriteFourCards();
  WriteText("Quillar.cfg", "DEVICE:1572\nSUBDEVICE:0009\n");
  const ToolRun run = RunTool({"/X"});
  EXPECT_EQ(run.Console, Banner() + "NIC not found.\n");
  EXPECT_EQ(run.Status, 0u);
}

TEST(MainFlow, NoSimulatedMachineMeansNoAdapter) {
  WorkFolder folder;
  WriteText("Quillar.cfg", "DEVICE:1572\nSUBDEVICE:0002\n");
  const ToolRun run = RunTool({"/?"});
  EXPECT_EQ(run.Console, Banner() + "NIC not found.\n");
  EXPECT_EQ(run.Status, 0u);
}
