#include "tests/sweep/sweep_scenarios.h"

#include <algorithm>
#include <cstdio>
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

ImageRule RuleFor(const ScenarioImage &image) {
  ImageRule rule;
  rule.file = image.file;
  const quillar_fixture::NvmPlacement placement = quillar_fixture::DescribeNvmImage(image.options);
  rule.vpdArea = placement.vpdArea;
  if (placement.vpdArea) {
    for (uint32_t i = 0; i < kRecordWords; ++i) rule.record.insert(*placement.vpdArea + i);
  }
  rule.writable = rule.record;
  if (placement.enableWord) rule.writable.insert(*placement.enableWord);
  rule.writable.insert(kChecksumWord);
  rule.allowed = rule.writable;
  if (placement.enableWord && !image.enableMayChange) rule.allowed.erase(*placement.enableWord);
  rule.staging = SimFamilyByDesignation(image.options.designation.c_str())->StagesWrites;
  return rule;
}

SweepScenario Describe(const Scenario &e2e, const fs::path &dir) {
  SweepScenario scenario;
  scenario.name = e2e.name;
  std::istringstream words(e2e.args);
  for (std::string word; words >> word;) scenario.args.push_back(word);
  scenario.dir = dir;
  scenario.imports = HasOption(scenario.args, 'i');
  scenario.hasOwnFaults = !e2e.machine.faults.empty() || !e2e.machine.callFaults.empty();
  scenario.device = ConfigValue(e2e.config, "DEVICE");
  scenario.subsystem = ConfigValue(e2e.config, "SUBDEVICE");
  for (const MachineFunction &f : AdapterList(e2e)) scenario.list.push_back({f.imageFile, f.device, f.subDevice});
  for (const ScenarioImage &image : e2e.images) {
    scenario.images.push_back(RuleFor(image));
    scenario.unchanged.push_back(image.outcome == NvmOutcome::Unchanged);
  }
  for (const MachineFunction &f : e2e.machine.functions) {
    const uint32_t at = LocationWord(f.address.segment, f.address.bus, f.address.device,
                                     f.address.function);
    scenario.imageAt.emplace(at, f.imageFile);  // the first function at a location counts
  }
  return scenario;
}

// The list index of the NIC that the run says it chose; none without a
// "+ Found NIC<n> with" line or when that entry lacks the configured IDs.
std::optional<size_t> ChosenEntry(const SweepScenario &scenario, const std::string &console) {
  const size_t at = console.find("+ Found NIC");
  unsigned nic = 0;
  if (at == std::string::npos || std::sscanf(console.c_str() + at, "+ Found NIC%u with", &nic) != 1 ||
      nic == 0 || nic > scenario.list.size()) {
    return std::nullopt;
  }
  const ListEntry &entry = scenario.list[nic - 1];
  if (entry.device != scenario.device || entry.subDevice != scenario.subsystem) return std::nullopt;
  return nic - 1;
}

// The first list entry with the configured IDs: the clean run's choice.
std::optional<size_t> FirstCandidate(const SweepScenario &scenario) {
  for (size_t i = 0; i < scenario.list.size(); ++i) {
    if (scenario.list[i].device == scenario.device && scenario.list[i].subDevice == scenario.subsystem) return i;
  }
  return std::nullopt;
}

}  // namespace

RunRules RulesOfRun(const SweepScenario &scenario, const std::string &console) {
  RunRules rules;
  const std::optional<size_t> chosen = ChosenEntry(scenario, console);
  if (chosen) {
    const std::vector<ListEntry> &list = scenario.list;
    rules.chosenImage = list[*chosen].image;
    // The second controller: the entry right after the chosen controller's
    // own ports, with the same subsystem ID.
    size_t next = *chosen;
    while (next < list.size() && list[next].image == list[*chosen].image) ++next;
    if (IsTwoControllerCard(scenario.subsystem) && next < list.size() &&
        list[next].subDevice == scenario.subsystem) {
      rules.secondImage = list[next].image;
    }
  }
  // The scenario's expectations bound the run when it chose as the clean
  // run does; a failing call can make a later entry the chosen NIC, which
  // the machine's own faults may not reach.
  const bool fixed = !scenario.hasOwnFaults && chosen == FirstCandidate(scenario);
  for (size_t i = 0; i < scenario.images.size(); ++i) {
    ImageRule rule = scenario.images[i];
    const bool writer = scenario.imports && (rule.file == rules.chosenImage || rule.file == rules.secondImage);
    if (!writer) {
      rule.writable.clear();
      rule.allowed.clear();
    } else if (fixed && scenario.unchanged[i]) {
      rule.allowed.clear();
    } else if (!fixed) {
      rule.allowed = rule.writable;
    }
    rules.images.push_back(rule);
  }
  return rules;
}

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

const ImageRule *FindImage(const RunRules &rules, const std::string &file) {
  for (const ImageRule &image : rules.images) {
    if (image.file == file) return &image;
  }
  return nullptr;
}

}  // namespace quillar_sweep
