#include "tests/sweep/sweep_scenarios.h"

#include <cstdio>
#include <fstream>

#include "platform/sdk_sim/sim_families.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/sim_machine.h"

namespace quillar_sweep {
namespace {

namespace fs = std::filesystem;
using quillar_fixture::FixtureOptions;

const uint32_t kChecksumWord = 0x3F;
const uint32_t kRecordWords = 97;

void WriteText(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ConfigFor(const FixtureOptions &options) {
  const uint16_t subsystem = options.subsystemId != 0
                                 ? options.subsystemId
                                 : quillar_fixture::DefaultSubsystemId(options.designation);
  char text[120];
  std::snprintf(text, sizeof(text), "VENDOR:8086\nDEVICE:%04X\nSUBVENDOR:8086\nSUBDEVICE:%04X\n",
                quillar_fixture::DeviceIdOf(options.designation), subsystem);
  return text;
}

std::string InfoFile(const std::string &partNumber, const std::string &serial) {
  return "ID                                 : Corvantyne Network Adapter\n"
         "Part Number       - Tag: PN  String: " + partNumber + "\n"
         "PCB Version       - Tag: V1  String: B02\n"
         "Serial Number     - Tag: SN  String: " + serial + " \n";
}

ImageRule RuleFor(const FixtureOptions &options, const std::string &file) {
  ImageRule rule;
  rule.file = file;
  const quillar_fixture::NvmPlacement placement = quillar_fixture::DescribeNvmImage(options);
  if (placement.vpdArea) {
    for (uint32_t i = 0; i < kRecordWords; ++i) rule.record.insert(*placement.vpdArea + i);
  }
  rule.allowed = rule.record;
  if (placement.enableWord) rule.allowed.insert(*placement.enableWord);
  rule.allowed.insert(kChecksumWord);
  rule.staging = SimFamilyByDesignation(options.designation.c_str())->StagesWrites;
  return rule;
}

SweepScenario Make(const fs::path &root, const std::string &name, const std::string &args,
                   FixtureOptions options, bool secondController) {
  SweepScenario scenario;
  scenario.name = name;
  scenario.args = {args};
  scenario.dir = root / name;
  fs::create_directories(scenario.dir);
  if (args == "/D") {
    options.vpdRecord = quillar_fixture::RecordNvmWords(
        quillar_fixture::SampleRecordBytes(quillar_fixture::SampleRecord{}));
  }
  quillar_fixture::SimMachine machine =
      quillar_fixture::WriteDesignationScenario(scenario.dir.string(), options);
  scenario.images.push_back(RuleFor(options, quillar_fixture::ImageFileName(options.designation)));
  if (secondController) {
    FixtureOptions second = options;
    second.macBase = options.macBase + 0x100;
    quillar_fixture::AddController(scenario.dir.string(), machine, second);
    scenario.images.push_back(RuleFor(second, quillar_fixture::ImageFileName(options.designation, 2)));
    WriteText(scenario.dir / "VPDInfo2.txt", InfoFile("K99999-002", "SN900002"));
  }
  WriteText(scenario.dir / "Quillar.cfg", ConfigFor(options));
  WriteText(scenario.dir / "VPDInfo.txt", InfoFile("K12345-001", "SN000123"));
  return scenario;
}

}  // namespace

std::vector<SweepScenario> MakeSweepScenarios(const fs::path &root) {
  std::vector<SweepScenario> scenarios;
  for (const SimFamily &family : kSimFamilies) {
    FixtureOptions options;
    options.designation = family.Designation;
    for (const char *args : {"/I", "/D"}) {
      const std::string name = std::string(family.Designation) + (args[1] == 'I' ? "-import" : "-dump");
      scenarios.push_back(Make(root, name, args, options, false));
    }
  }
  FixtureOptions twoControllers;
  twoControllers.designation = "E810";
  twoControllers.subsystemId = 0x1D91;
  scenarios.push_back(Make(root, "E810-two-controllers-import", "/I", twoControllers, true));
  scenarios.push_back(Make(root, "E810-two-controllers-dump", "/D", twoControllers, true));
  return scenarios;
}

}  // namespace quillar_sweep
