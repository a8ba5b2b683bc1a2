#include "tests/sweep/sweep_record_rules.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/sdk/nal_sdk.h"

namespace quillar_sweep {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

bool IsRead(const SdkCall &call) { return call.op == SdkOp::ReadWord || call.op == SdkOp::ReadRun; }
bool Covers(const SdkCall &call, uint32_t word) {
  return word >= call.offset && word - call.offset < call.count;
}

// ---------------------------------------------------------------------------
// Which port addresses go into a record (the sweep's own table).

const uint16_t kTwoPortE810Card = 0x1B51;    // the record describes two ports
const uint16_t kEightPortE830Card = 0x1E1C;  // the first and the eighth port
const uint32_t kEighthPort = 7;
const uint32_t kFurtherPorts = 2;            // a further controller's ports: slots 3 and 4

// The ports of a controller whose addresses go into its own record: one on
// the I210, at most two on the X540, X550 and 82599 class, at most four on
// the others; two on the E810 card 0x1B51, the first and the eighth on the
// E830 card 0x1E1C.
std::vector<uint32_t> PortsInOwnRecord(const ImageRule &image, uint32_t subsystem) {
  const std::string &d = image.designation;
  if (d == "E810" && subsystem == kTwoPortE810Card) return {0, 1};
  if (d == "E830" && subsystem == kEightPortE830Card) return {0, kEighthPort};
  uint32_t limit = 4;
  if (d == "I210") limit = 1;
  if (d == "X540" || d == "X550" || d == "82599" || d == "X520-2") limit = 2;
  std::vector<uint32_t> ports;
  for (uint32_t i = 0; i < std::min(limit, image.ports); ++i) ports.push_back(i);
  return ports;
}

// Whether the information file gives the chosen controller's addresses: on
// the I350 card 0x094E and the X550 card 0x0949, when it holds all four.
bool FileGivesAddresses(const SweepScenario &scenario, const ImageRule &image) {
  return scenario.fileGivesMacs && ((image.designation == "I350" && scenario.subsystem == 0x094E) ||
                                    (image.designation == "X550" && scenario.subsystem == 0x0949));
}

// The three words of each listed port's address.
void AddAddressWords(const std::vector<uint32_t> &firstWords, const std::vector<uint32_t> &ports,
                     std::map<uint32_t, std::string> *words) {
  for (uint32_t port : ports) {
    if (port >= firstWords.size()) continue;
    for (uint32_t i = 0; i < 3; ++i) {
      (*words)[firstWords[port] + i] = "of port " + std::to_string(port) + "'s address";
    }
  }
}

void AddWords(const std::set<uint32_t> &from, const std::string &what,
              std::map<uint32_t, std::string> *words) {
  for (uint32_t word : from) (*words)[word] = what;
}

// The words of the record's own controller that the record needs: version
// words always; address, pointer and selector words unless the information
// file gives the addresses.
std::map<uint32_t, std::string> OwnRecordWords(const SweepScenario &scenario, const ImageRule &image) {
  std::map<uint32_t, std::string> words;
  if (!FileGivesAddresses(scenario, image)) {
    AddWords(image.pointerWords, "(a pointer or selector word)", &words);
    AddAddressWords(image.portMacs, PortsInOwnRecord(image, scenario.subsystem), &words);
  }
  AddWords(image.versionWords, "(an EEPROM version word)", &words);
  return words;
}

// The words of a further controller whose ports go into the record: its
// version words, its first two ports' addresses and the words in front of
// them (an I350's through its LAN pointer chain).
std::map<uint32_t, std::string> FurtherRecordWords(const ImageRule &image) {
  const bool chain = !image.lanPointerMacs.empty();
  std::vector<uint32_t> ports;
  for (uint32_t i = 0; i < std::min(kFurtherPorts, image.ports); ++i) ports.push_back(i);
  std::map<uint32_t, std::string> words;
  AddWords(chain ? image.lanPointerWords : image.pointerWords, "(a pointer or selector word)", &words);
  AddAddressWords(chain ? image.lanPointerMacs : image.portMacs, ports, &words);
  AddWords(image.versionWords, "(an EEPROM version word)", &words);
  return words;
}

// Whether a read among the calls (after, to) through `image` read `word`.
bool ReadLater(const RunResult &run, const std::vector<std::string> &images, size_t after,
               size_t to, const std::string &image, uint32_t word) {
  for (size_t j = after + 1; j < to; ++j) {
    const SdkCall &call = run.trace[j];
    if (IsRead(call) && call.status == NAL_SUCCESS && images[j] == image && Covers(call, word)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadsGivenAddresses(const SweepScenario &scenario, const RunRules &rules, const std::string &image,
                         const SdkCall &call) {
  const ImageRule *own = FindImage(rules, image);
  if (own == nullptr || image != rules.chosenImage || !FileGivesAddresses(scenario, *own)) return false;
  for (uint32_t i = 0; i < call.count; ++i) {
    if (own->versionWords.count(call.offset + i) != 0 || own->record.count(call.offset + i) != 0) return false;
  }
  return true;
}

std::vector<std::string> CallImages(const SweepScenario &scenario, const RunResult &run) {
  std::map<uintptr_t, std::string> opened;
  std::vector<std::string> images(run.trace.size());
  for (size_t i = 0; i < run.trace.size(); ++i) {
    const SdkCall &call = run.trace[i];
    if (call.op == SdkOp::InitByNode || call.op == SdkOp::Init) {
      const auto at = scenario.imageAt.find(call.location);
      if (call.handle != 0 && at != scenario.imageAt.end()) opened[call.handle] = at->second;
      continue;
    }
    const auto at = opened.find(call.handle);
    if (call.handle != 0 && at != opened.end()) images[i] = at->second;
  }
  return images;
}

// Rule: "Updated" only when the version text and every address were read
// (or given by the information file). A failed read (word or run) through
// the record's controller, or through the further controller whose ports go
// into the record, of a version word, of an address word of a port that goes
// into the record, or of a pointer or selector word in front of those
// addresses, must be followed by a successful read of that word through the
// same controller (a word-by-word retry of a run that read every word).
void CheckUpdatedReads(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                       const std::vector<std::string> &images, const std::string &recordImage,
                       size_t from, size_t to, Verdict *verdict) {
  std::map<std::string, std::map<uint32_t, std::string>> needed;
  if (const ImageRule *own = FindImage(rules, recordImage)) needed[recordImage] = OwnRecordWords(scenario, *own);
  if (recordImage == rules.chosenImage && rules.furtherImage && rules.furtherPortsInRecord &&
      *rules.furtherImage != recordImage) {
    if (const ImageRule *further = FindImage(rules, *rules.furtherImage)) {
      needed[further->file] = FurtherRecordWords(*further);
    }
  }
  for (size_t i = from; i < to; ++i) {
    const SdkCall &call = run.trace[i];
    const auto words = needed.find(images[i]);
    if (!IsRead(call) || call.status == NAL_SUCCESS || words == needed.end()) continue;
    for (const auto &[word, what] : words->second) {
      if (!Covers(call, word) || ReadLater(run, images, i, to, images[i], word)) continue;
      verdict->failures.push_back("an Updated line follows a failed read (call " + std::to_string(i + 1) +
                                  ") of word " + Hex(word) + " " + what + " of " + images[i] +
                                  ", never read after it");
      return;
    }
  }
}

}  // namespace quillar_sweep
