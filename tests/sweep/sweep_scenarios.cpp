#include "tests/sweep/sweep_scenarios.h"

#include <algorithm>
#include <cctype>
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

// The sweep's own layout facts of the families (as nvm_fixture.h places
// them): the EEPROM version word, ETrack low and high.
std::set<uint32_t> VersionWords(const std::string &d) {
  if (d == "82599" || d == "X520-2") return {41, 45, 46};
  if (d == "I350" || d == "I210") return {5, 66, 67};
  return {24, 45, 46};  // X540, the X710 class, X550 and the E-series
}

bool IsX710Class(const std::string &d) { return d == "X710" || d == "XL710" || d == "XXV710"; }
bool IsESeries(const std::string &d) { return d == "E810" || d == "E830" || d == "E610"; }

// Families whose NVM writes reach the image file at once, without a commit.
bool WritesThrough(const std::string &d) { return d == "82599" || d == "X520-2" || d == "I350"; }

// The LAN pointer chain's two words: word 72 = p and word p + 24.
const uint32_t kLanPointerWord = 72;
const uint32_t kLanPointerBias = 24;
std::set<uint32_t> LanPointerWords(const quillar_fixture::NvmImage &nvm) {
  return {kLanPointerWord, static_cast<uint32_t>(nvm.at(kLanPointerWord)) + kLanPointerBias};
}

// E-series MAC module: eight entries four words apart from its first data word.
const uint32_t kModuleMacEntries = 8;
const uint32_t kModuleMacStride = 4;

// Where the controller's own reader finds its version, its port addresses
// and the pointer or selector words in front of them.
void PutLayoutFacts(const ScenarioImage &image, const quillar_fixture::NvmPlacement &placement,
                    ImageRule *rule) {
  const std::string &d = image.options.designation;
  const quillar_fixture::NvmImage nvm = quillar_fixture::BuildNvmImage(image.options);
  rule->designation = d;
  rule->writesThrough = WritesThrough(d);
  rule->enableWord = placement.enableWord;
  rule->versionWords = VersionWords(d);
  std::vector<uint32_t> macs = placement.macWords;
  if (d == "X540") rule->pointerWords = {580};
  if (d == "82599" || d == "X520-2") rule->pointerWords = {402};
  if (d == "X550") rule->pointerWords = {1, 9, 10};
  if (IsX710Class(d)) rule->pointerWords = LanPointerWords(nvm);
  if (d == "I350" && image.options.lanPointerMacs) {
    // The fixture lists the fixed words' addresses (at most four) first,
    // then the chain's.
    const uint32_t ports = image.options.ports != 0 ? image.options.ports
                                                    : quillar_fixture::DefaultPorts(d);
    const size_t fixed = std::min<size_t>(std::min(ports, 4u), macs.size());
    rule->lanPointerWords = LanPointerWords(nvm);
    rule->lanPointerMacs.assign(macs.begin() + fixed, macs.end());
    macs.resize(fixed);
  }
  if (IsESeries(d)) {
    macs.clear();
    for (uint32_t i = 0; placement.macArea && i < kModuleMacEntries; ++i) {
      macs.push_back(*placement.macArea + kModuleMacStride * i);
    }
  }
  rule->portMacs = macs;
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
  PutLayoutFacts(image, placement, &rule);
  return rule;
}

// Whether an information file gives all four addresses: lines "Tag: V2" to
// "Tag: V5" whose string is 12 hexadecimal digits.
bool GivesFourMacs(const std::string &text) {
  for (int tag = 2; tag <= 5; ++tag) {
    const size_t at = text.find("Tag: V" + std::to_string(tag));
    const size_t string = at == std::string::npos ? at : text.find("String:", at);
    if (string == std::string::npos) return false;
    size_t digit = string + 7;
    while (digit < text.size() && text[digit] == ' ') ++digit;
    const std::string value = text.substr(digit, 13);
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (value.size() < 12 || !std::all_of(value.begin(), value.begin() + 12, hex) ||
        (value.size() == 13 && hex(value[12]))) {
      return false;
    }
  }
  return true;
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
  for (const MachineFunction &f : AdapterList(e2e)) {
    int card = 0;
    for (const ScenarioImage &image : e2e.images) {
      if (image.file == f.imageFile) card = image.card;
    }
    scenario.list.push_back({f.imageFile, f.device, f.subDevice, f.address.segment, f.address.bus, card});
  }
  for (const ScenarioImage &image : e2e.images) {
    scenario.images.push_back(RuleFor(image));
    scenario.images.back().ports = static_cast<uint32_t>(
        std::count_if(scenario.list.begin(), scenario.list.end(),
                      [&](const ListEntry &entry) { return entry.image == image.file; }));
    scenario.unchanged.push_back(image.outcome == NvmOutcome::Unchanged);
  }
  scenario.fileGivesMacs = e2e.vpdInfo && GivesFourMacs(*e2e.vpdInfo);
  scenario.cleanRunOnly = e2e.sweepCleanRunOnly;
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

// The subsystem IDs of the multi-controller cards (the sweep's own list).
bool IsMultiControllerCard(uint16_t subsystemId) {
  static const std::set<uint16_t> cards = {0x089E, 0x0847, 0x0869, 0x085E, 0x0873,
                                           0x0904, 0x091A, 0x091B, 0x091F, 0x0949,
                                           0x094E, 0x1D91, 0x1E2E};
  return cards.count(subsystemId) != 0;
}

// The card whose further controller comes before the chosen one's ports.
const uint16_t kFurtherBeforeCard = 0x091F;

// Cards whose further controller puts no port address into the chosen NIC's
// record: a second controller has a record of its own; on two cards the
// information file gives the addresses.
bool FurtherPortsInRecord(uint16_t subsystemId) {
  return !IsTwoControllerCard(subsystemId) && subsystemId != 0x0949 && subsystemId != 0x094E;
}

// The further controller's list entry of a multi-controller card whose
// chosen controller's ports are the entries [first, next): the entry right
// after them (on 0x091F right before them) when the layout puts it on the
// chosen controller's card.
std::optional<size_t> FurtherEntry(const SweepScenario &scenario, size_t first, size_t next) {
  const std::vector<ListEntry> &list = scenario.list;
  if (!IsMultiControllerCard(static_cast<uint16_t>(scenario.subsystem))) return std::nullopt;
  if (scenario.subsystem == kFurtherBeforeCard) {
    if (first > 0 && list[first - 1].card == list[first].card) return first - 1;
    return std::nullopt;
  }
  if (next < list.size() && list[next].card == list[first].card) return next;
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
    // own ports, on its card.
    size_t next = *chosen;
    while (next < list.size() && list[next].image == list[*chosen].image) ++next;
    if (IsTwoControllerCard(scenario.subsystem) && next < list.size() &&
        list[next].card == list[*chosen].card) {
      rules.secondImage = list[next].image;
    }
    size_t first = *chosen;
    while (first > 0 && list[first - 1].image == list[*chosen].image) --first;
    if (const std::optional<size_t> further = FurtherEntry(scenario, first, next)) {
      rules.furtherImage = list[*further].image;
      rules.furtherPortsInRecord = FurtherPortsInRecord(static_cast<uint16_t>(scenario.subsystem));
    }
  }
  // The scenario's expectations bound the run when it chose as the clean
  // run does; a failing call can make a later entry the chosen NIC, which
  // the machine's own faults may not reach. A failed second read of the
  // chosen NIC's identity changes nothing: the run knows it from the lookup.
  const bool fixed = !scenario.hasOwnFaults && chosen == FirstCandidate(scenario);
  rules.choseAsClean = fixed;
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
