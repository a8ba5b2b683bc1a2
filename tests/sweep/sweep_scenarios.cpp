#include "tests/sweep/sweep_scenarios.h"

#include <sstream>

#include "platform/sdk_sim/sim_families.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/scenario.h"
#include "tools/fixtures/sim_machine.h"

namespace quillar_sweep {
namespace {

namespace fs = std::filesystem;
using quillar_fixture::FixtureOptions;

const uint32_t kChecksumWord = 0x3F;
const uint32_t kRecordWords = 97;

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

}  // namespace

std::vector<SweepScenario> MakeSweepScenarios(const fs::path &root) {
  std::vector<SweepScenario> scenarios;
  for (const quillar_fixture::Scenario &e2e : quillar_fixture::AllScenarios()) {
    // Runs that touch the NVM, on a machine without faults of its own.
    const bool acts = e2e.args.find("/I") != std::string::npos ||
                      e2e.args.find("/D") != std::string::npos;
    if (!acts || !e2e.machine.faults.empty() || !e2e.machine.callFaults.empty() ||
        e2e.vpdInfoIsDirectory || e2e.vpdInfo2IsDirectory) {
      continue;
    }
    SweepScenario scenario;
    scenario.name = e2e.name;
    std::istringstream words(e2e.args);
    for (std::string word; words >> word;) scenario.args.push_back(word);
    scenario.dir = root / e2e.name;
    quillar_fixture::WriteScenario(e2e, scenario.dir.string());
    fs::remove_all(scenario.dir / "expect");  // the checker's, not needed here
    for (const quillar_fixture::ScenarioImage &image : e2e.images) {
      scenario.images.push_back(RuleFor(image.options, image.file));
    }
    scenarios.push_back(scenario);
  }
  return scenarios;
}

}  // namespace quillar_sweep
