#include "tests/sweep/sweep_scenarios.h"

#include <algorithm>
#include <sstream>
#include <tuple>

#include "platform/sdk_sim/sim_families.h"
#include "tests/sweep/sdk_trace.h"
#include "tools/fixtures/nvm_fixture.h"
#include "tools/fixtures/scenario.h"
#include "tools/fixtures/sim_machine.h"

namespace quillar_sweep {
namespace {

namespace fs = std::filesystem;
using quillar_fixture::MachineFunction;
using quillar_fixture::NvmOutcome;
using quillar_fixture::Scenario;
using quillar_fixture::ScenarioImage;

const uint32_t kChecksumWord = 0x3F;
const uint32_t kRecordWords = 97;
const uint16_t kIntelVendor = 0x8086;

bool IsTwoControllerCard(uint16_t subsystemId) {
  return subsystemId == 0x1D91 || subsystemId == 0x1E2E;
}

// An option among the arguments ('i' for "/I", "-i", "/Import", ...).
bool HasOption(const std::vector<std::string> &args, char option) {
  for (const std::string &arg : args) {
    if (arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && (arg[1] | 0x20) == option) return true;
  }
  return false;
}

// The value of a Quillar.cfg line "<key>:<hex>"; SUBDEVICE lines are not
// DEVICE lines.
uint32_t ConfigValue(const std::string &config, const std::string &key) {
  std::istringstream lines(config);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(key + ":");
    if (at == std::string::npos) continue;
    if (key == "DEVICE" && line.find("SUBDEVICE:") != std::string::npos) continue;
    return static_cast<uint32_t>(std::stoul(line.substr(at + key.size() + 1), nullptr, 16));
  }
  return 0;
}

// The adapter list as the scan builds it: listed families only, in PCI order.
std::vector<MachineFunction> AdapterList(const Scenario &e2e) {
  std::vector<MachineFunction> list;
  for (const MachineFunction &f : e2e.machine.functions) {
    if (f.vendor == kIntelVendor && SimFamilyByDeviceId(f.device) != nullptr) list.push_back(f);
  }
  std::stable_sort(list.begin(), list.end(), [](const MachineFunction &a, const MachineFunction &b) {
    return std::tie(a.address.segment, a.address.bus, a.address.device, a.address.function) <
           std::tie(b.address.segment, b.address.bus, b.address.device, b.address.function);
  });
  return list;
}

// The controllers that a run may write: those of the list entries with the
// configured device and subsystem IDs (the first of them is chosen; a failing
// call can make a later one the chosen NIC) and, on a two-controller card,
// the controller whose port directly follows such a controller's own ports
// with the same subsystem ID. Returns how many list entries qualify.
size_t FindCandidateCards(const Scenario &e2e, SweepScenario *scenario, std::set<std::string> *cards) {
  const std::vector<MachineFunction> list = AdapterList(e2e);
  const uint32_t device = ConfigValue(e2e.config, "DEVICE");
  const uint32_t subsystem = ConfigValue(e2e.config, "SUBDEVICE");
  size_t candidates = 0;
  for (auto chosen = list.begin(); chosen != list.end(); ++chosen) {
    if (chosen->device != device || chosen->subDevice != subsystem) continue;
    candidates++;
    cards->insert(chosen->imageFile);
    auto next = std::find_if(chosen, list.end(), [&](const MachineFunction &f) {
      return f.imageFile != chosen->imageFile;
    });
    const bool second = IsTwoControllerCard(subsystem) && next != list.end() && next->subDevice == subsystem;
    if (second) cards->insert(next->imageFile);
    if (scenario->chosenImage) continue;
    scenario->chosenImage = chosen->imageFile;
    if (second) scenario->secondImage = next->imageFile;
  }
  return candidates;
}

// `writer`: the image is a controller that the run may write. `fixed`: the
// scenario's outcome for the image bounds every faulted run too. Not so on a
// machine with faults of its own, or with several list entries that the
// configuration names: a failing call can then make another entry the
// chosen NIC, which the machine's faults do not reach.
ImageRule RuleFor(const ScenarioImage &image, bool writer, bool fixed) {
  ImageRule rule;
  rule.file = image.file;
  const quillar_fixture::NvmPlacement placement = quillar_fixture::DescribeNvmImage(image.options);
  rule.vpdArea = placement.vpdArea;
  if (placement.vpdArea) {
    for (uint32_t i = 0; i < kRecordWords; ++i) rule.record.insert(*placement.vpdArea + i);
  }
  if (writer) {
    rule.writable = rule.record;
    if (placement.enableWord) rule.writable.insert(*placement.enableWord);
    rule.writable.insert(kChecksumWord);
  }
  if (writer && (image.outcome != NvmOutcome::Unchanged || !fixed)) {
    rule.allowed = rule.writable;
    if (placement.enableWord && !image.enableMayChange && fixed) rule.allowed.erase(*placement.enableWord);
  }
  rule.staging = SimFamilyByDesignation(image.options.designation.c_str())->StagesWrites;
  return rule;
}

SweepScenario Describe(const Scenario &e2e, const fs::path &dir) {
  SweepScenario scenario;
  scenario.name = e2e.name;
  std::istringstream words(e2e.args);
  for (std::string word; words >> word;) scenario.args.push_back(word);
  scenario.dir = dir;
  scenario.hasOwnFaults = !e2e.machine.faults.empty() || !e2e.machine.callFaults.empty();
  std::set<std::string> cards;
  const size_t candidates = FindCandidateCards(e2e, &scenario, &cards);
  const bool imports = HasOption(scenario.args, 'i');
  const bool fixed = !scenario.hasOwnFaults && candidates <= 1;
  for (const ScenarioImage &image : e2e.images) {
    scenario.images.push_back(RuleFor(image, imports && cards.count(image.file) != 0, fixed));
  }
  for (const MachineFunction &f : e2e.machine.functions) {
    const uint32_t at = LocationWord(f.address.segment, f.address.bus, f.address.device,
                                     f.address.function);
    scenario.imageAt.emplace(at, f.imageFile);  // the first function at a location counts
  }
  return scenario;
}

}  // namespace

std::vector<SweepScenario> MakeSweepScenarios(const fs::path &root) {
  std::vector<SweepScenario> scenarios;
  for (const Scenario &e2e : quillar_fixture::AllScenarios()) {
    SweepScenario scenario = Describe(e2e, root / e2e.name);
    if (!HasOption(scenario.args, 'i') && !HasOption(scenario.args, 'd')) continue;
    quillar_fixture::WriteScenario(e2e, scenario.dir.string());
    fs::remove_all(scenario.dir / "expect");  // the checker's, not needed here
    scenarios.push_back(scenario);
  }
  return scenarios;
}

const ImageRule *FindImage(const SweepScenario &scenario, const std::string &file) {
  for (const ImageRule &image : scenario.images) {
    if (image.file == file) return &image;
  }
  return nullptr;
}

}  // namespace quillar_sweep
