#include "tests/sweep/sweep_record_rules.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "platform/sdk/nal_sdk.h"
#include "tests/sweep/sweep_run.h"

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
const uint32_t kRecordSlots = 4;             // LAN1 to LAN4

// How many port addresses a family's reader takes of one controller: one on
// the I210, at most two on the X540, X550 and 82599 class, at most four on
// the others.
uint32_t AddressLimit(const std::string &designation) {
  if (designation == "I210") return 1;
  if (designation == "X540" || designation == "X550" || designation == "82599" ||
      designation == "X520-2") {
    return 2;
  }
  return kRecordSlots;
}

// The ports of a controller whose addresses go into its own record: as many
// as its family's reader takes; two on the E810 card 0x1B51, the first and
// the eighth on the E830 card 0x1E1C.
std::vector<uint32_t> PortsInOwnRecord(const ImageRule &image, uint32_t subsystem) {
  const std::string &d = image.designation;
  if (d == "E810" && subsystem == kTwoPortE810Card) return {0, 1};
  if (d == "E830" && subsystem == kEightPortE830Card) return {0, kEighthPort};
  std::vector<uint32_t> ports;
  for (uint32_t i = 0; i < std::min(AddressLimit(d), image.ports); ++i) ports.push_back(i);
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

// The address words of the record's own controller that the record needs:
// address, pointer and selector words, unless the information file gives
// the addresses. (The version text has a rule of its own.)
std::map<uint32_t, std::string> OwnRecordWords(const SweepScenario &scenario, const ImageRule &image) {
  std::map<uint32_t, std::string> words;
  if (!FileGivesAddresses(scenario, image)) {
    AddWords(image.pointerWords, "(a pointer or selector word)", &words);
    AddAddressWords(image.portMacs, PortsInOwnRecord(image, scenario.subsystem), &words);
  }
  return words;
}

// The address words of a further controller whose ports go into the record
// after the chosen controller's `ownPorts`: its first ports' addresses, as
// many as its family's reader takes and the slots left hold, and the words
// in front of them (an I350's or an X710's through its LAN pointer chain).
std::map<uint32_t, std::string> FurtherRecordWords(const ImageRule &image, uint32_t ownPorts) {
  const bool chain = !image.lanPointerMacs.empty();
  const uint32_t slotsLeft = ownPorts < kRecordSlots ? kRecordSlots - ownPorts : 0u;
  const uint32_t count = std::min({image.ports, slotsLeft, AddressLimit(image.designation)});
  std::vector<uint32_t> ports;
  for (uint32_t i = 0; i < count; ++i) ports.push_back(i);
  std::map<uint32_t, std::string> words;
  AddWords(chain ? image.lanPointerWords : image.pointerWords, "(a pointer or selector word)", &words);
  AddAddressWords(chain ? image.lanPointerMacs : image.portMacs, ports, &words);
  return words;
}

// The three words of which a version text is made, in the order in which
// they are read: ETrack low half, ETrack high half, version word (the
// sweep's own table of the families' layouts, as nvm_fixture.h places them).
const uint32_t kVersionLayouts[][3] = {{45, 46, 24}, {45, 46, 41}, {66, 67, 5}};

bool IsVersionWord(uint32_t word) {
  for (const auto &layout : kVersionLayouts) {
    if (std::find(std::begin(layout), std::end(layout), word) != std::end(layout)) return true;
  }
  return false;
}

// Whether the word reads at calls first, first + 1 and first + 2 make one
// version text: one layout's three words, in order, through one controller.
bool MakesVersionText(const RunResult &run, const std::vector<std::string> &images, size_t first) {
  for (const auto &layout : kVersionLayouts) {
    bool all = true;
    for (size_t i = 0; i < 3 && all; ++i) {
      const SdkCall &call = run.trace[first + i];
      all = call.op == SdkOp::ReadWord && call.offset == layout[i] && images[first + i] == images[first];
    }
    if (all) return true;
  }
  return false;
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

// ---------------------------------------------------------------------------
// Console lines that name a NIC.

const char kKeepsRecord[] = "The VPD structure is not written: the NVM of NIC%u keeps its stored VPD structure.%n";
const char kNoVpdArea[] = "NIC%u has no VPD area in its NVM%n";
const char kVpdAreaOverData[] = "NIC%u's VPD area lies over words that hold other data%n";
const char kPartlyWritten[] =
    "Error: the NVM of NIC%u now holds a partly written VPD structure, and its checksum is not updated.%n";
const char kMayBePartlyWritten[] =
    "Error: the NVM of NIC%u may hold a partly written VPD structure, and its checksum is not updated.%n";
const char kEnableNotCommitted[] = "The VPD-enable bit is not committed either.\n";

struct NamedLine {
  size_t at = 0;      // console offset of the line
  size_t end = 0;     // console offset after it
  std::string image;  // the image of the list entry that it names
};

// The console lines that match `format` (one %u, the NIC number, and a
// closing %n) from a line start, with the image of the NIC each names.
std::vector<NamedLine> LinesNaming(const SweepScenario &scenario, const std::string &console,
                                   const char *format) {
  std::vector<NamedLine> lines;
  for (size_t at = 0; at < console.size();) {
    const size_t end = std::min(console.find('\n', at), console.size());
    const std::string line = console.substr(at, end - at);
    unsigned nic = 0;
    int matched = -1;
    if (std::sscanf(line.c_str(), format, &nic, &matched) == 1 && matched >= 0 && nic >= 1 &&
        nic <= scenario.list.size()) {
      lines.push_back({at, end, scenario.list[nic - 1].image});
    }
    at = end + 1;
  }
  return lines;
}

// Whether a call is a VPD-enable word write that a staging family keeps
// until a checksum update commits it.
bool StagedEnableWrite(const ImageRule &image, const SdkCall &call) {
  return call.op == SdkOp::WriteWord && !image.writesThrough && image.enableWord &&
         call.offset == *image.enableWord;
}

// Checks one refused controller's image and the calls through its handles.
void CheckRefused(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                  const std::vector<std::string> &images, const NamedLine &refusal, Verdict *verdict) {
  const ImageRule *image = FindImage(rules, refusal.image);
  if (image == nullptr) return;
  const std::string what = "the run refuses the record of " + image->file;
  if (run.files.at(image->file) != ReadFile(scenario.dir / image->file)) {
    verdict->failures.push_back(what + ", but its NVM image changed");
  }
  size_t enableWrites = 0;
  std::optional<size_t> staged;  // console offset of the staged enable write
  for (size_t i = 0; i < run.trace.size(); ++i) {
    const SdkCall &call = run.trace[i];
    if (images[i] != image->file) continue;
    const std::string made = " (call " + std::to_string(i + 1) + ")";
    if (call.op == SdkOp::Checksum) {
      verdict->failures.push_back(what + ", but updates its checksum" + made);
      return;
    }
    const bool enable = StagedEnableWrite(*image, call);
    if (call.op == SdkOp::WriteRun || (call.op == SdkOp::WriteWord && !enable)) {
      verdict->failures.push_back(what + ", but writes word " + Hex(call.offset) + made);
      return;
    }
    if (enable && ++enableWrites > 1) {
      verdict->failures.push_back(what + ", but writes its VPD-enable word twice" + made);
      return;
    }
    if (enable && call.status == NAL_SUCCESS) staged = call.console;
  }
  if (staged && run.console.find(kEnableNotCommitted, std::max(*staged, refusal.end)) == std::string::npos) {
    verdict->failures.push_back(what + " after staging its VPD-enable word, but does not say after "
                                       "both that the enable bit is not committed");
  }
}

// A controller's record write: the writes of its VPD area through its
// handles, the last of them, whether that one succeeded, and whether any
// of them reached the image.
struct AreaWrite {
  size_t last = 0;
  bool finished = false;
  bool wordsReached = false;
};

bool WritesRecord(const ImageRule &image, const SdkCall &call) {
  if (call.op != SdkOp::WriteWord && call.op != SdkOp::WriteRun) return false;
  for (uint32_t w = 0; w < call.count; ++w) {
    if (image.record.count(call.offset + w) != 0) return true;
  }
  return false;
}

std::optional<AreaWrite> AreaWriteOf(const RunResult &run, const std::vector<std::string> &images,
                                     const ImageRule &image) {
  std::optional<AreaWrite> write;
  for (size_t i = 0; i < run.trace.size(); ++i) {
    const SdkCall &call = run.trace[i];
    if (images[i] != image.file || !WritesRecord(image, call)) continue;
    if (!write) write = AreaWrite();
    write->last = i;
    write->finished = call.status == NAL_SUCCESS;
    write->wordsReached = write->wordsReached || call.status == NAL_SUCCESS;
  }
  return write;
}

// Whether an "Updated" line follows console offset `at` before the run
// turns to a second controller's record.
bool UpdatedAfter(const std::string &console, size_t at) {
  const size_t updated = console.find("\nUpdated new VPD structure", at);
  const size_t next = console.find("Importing VPD information for next LAN.\n", at);
  return updated != std::string::npos && (next == std::string::npos || updated < next);
}

// Whether the run wrote the VPD area of `image`, or updated its checksum,
// before console offset `at`.
bool RecordWrittenBefore(const RunResult &run, const std::vector<std::string> &images,
                         const ImageRule &image, size_t at) {
  for (size_t i = 0; i < run.trace.size() && run.trace[i].console <= at; ++i) {
    const SdkCall &call = run.trace[i];
    if (images[i] != image.file) continue;
    if (call.op == SdkOp::Checksum || WritesRecord(image, call)) return true;
  }
  return false;
}

}  // namespace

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
// (or given by the information file). The three reads of the last version
// text made through the record's controller, or through the further
// controller whose ports go into the record, succeeded. A failed read (word
// or run) through those controllers of an address word of a port that goes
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
      const ImageRule *own = FindImage(rules, recordImage);
      const uint32_t ownPorts =
          own != nullptr ? static_cast<uint32_t>(PortsInOwnRecord(*own, scenario.subsystem).size()) : 0;
      needed[further->file] = FurtherRecordWords(*further, ownPorts);
    }
  }
  // The record carries the last version text made for it (a further
  // controller's reader may make it anew): each of its three reads must have
  // succeeded.
  for (size_t i = to; i-- > from;) {
    const SdkCall &call = run.trace[i];
    if (call.op != SdkOp::ReadWord || needed.count(images[i]) == 0 || !IsVersionWord(call.offset)) continue;
    if (i >= from + 2 && MakesVersionText(run, images, i - 2)) {
      for (size_t j = i - 2; j <= i; ++j) {
        if (run.trace[j].status == NAL_SUCCESS) continue;
        verdict->failures.push_back("an Updated line follows a failed read (call " + std::to_string(j + 1) +
                                    ") of word " + Hex(run.trace[j].offset) +
                                    " (an EEPROM version word) of " + images[j] +
                                    ", whose version text the record carries");
        return;
      }
    }
    break;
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

bool ReadsGivenAddresses(const SweepScenario &scenario, const RunRules &rules, const std::string &image,
                         const SdkCall &call) {
  const ImageRule *own = FindImage(rules, image);
  if (own == nullptr || image != rules.chosenImage || !FileGivesAddresses(scenario, *own)) return false;
  for (uint32_t i = 0; i < call.count; ++i) {
    if (own->versionWords.count(call.offset + i) != 0 || own->record.count(call.offset + i) != 0) return false;
  }
  return true;
}

// Rule: no NVM change at all in a run that refuses its record. For the
// controller that a refusal line names: its image stays as it was, no
// checksum update goes through its handles, and the only write through them
// is one staged VPD-enable word write (a staging family's enable word), after
// which the console says that the enable bit is not committed either. A "no
// VPD area" line that follows a write of the controller's record belongs to
// the dump after the import, not to the record.
void CheckRefusals(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                   const std::vector<std::string> &images, Verdict *verdict) {
  std::vector<NamedLine> refusals = LinesNaming(scenario, run.console, kKeepsRecord);
  for (const char *format : {kNoVpdArea, kVpdAreaOverData}) {
    for (const NamedLine &line : LinesNaming(scenario, run.console, format)) {
      const ImageRule *image = FindImage(rules, line.image);
      if (image != nullptr && !RecordWrittenBefore(run, images, *image, line.at)) refusals.push_back(line);
    }
  }
  std::set<std::string> judged;
  for (const NamedLine &refusal : refusals) {
    if (judged.insert(refusal.image).second) CheckRefused(scenario, rules, run, images, refusal, verdict);
  }
}

// Rule: after a failed record write on a write-through family (a write of
// the VPD area whose last call failed) the console says that the NVM of that
// controller's NIC now holds, or may hold, a partly written record when at
// least one word reached the image (a successful word write, or a failed run
// write that stored some: the image file differs), and prints no "Updated"
// line for that record; when no word reached it, it never says that the NVM
// now holds one.
void CheckPartialWrites(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                        const std::vector<std::string> &images, Verdict *verdict) {
  const std::vector<NamedLine> partials = LinesNaming(scenario, run.console, kPartlyWritten);
  std::vector<NamedLine> either = LinesNaming(scenario, run.console, kMayBePartlyWritten);
  either.insert(either.end(), partials.begin(), partials.end());
  for (const ImageRule &image : rules.images) {
    if (!image.writesThrough) continue;
    const std::optional<AreaWrite> write = AreaWriteOf(run, images, image);
    if (!write || write->finished) continue;
    const size_t failedAt = run.trace[write->last].console;
    // A failed run write may have stored words too: the image tells.
    const bool reached =
        write->wordsReached || run.files.at(image.file) != ReadFile(scenario.dir / image.file);
    const bool said = std::any_of(either.begin(), either.end(), [&](const NamedLine &line) {
      return line.image == image.file && line.at >= failedAt;
    });
    const bool saidEver = std::any_of(partials.begin(), partials.end(),
                                      [&](const NamedLine &line) { return line.image == image.file; });
    if (reached && !said) {
      verdict->failures.push_back("the record write of " + image.file + " stopped after some words, but "
                                  "the run does not say that its NVM holds a partly written record");
    } else if (!reached && saidEver) {
      verdict->failures.push_back("no word of the record reached " + image.file + ", but the run says "
                                  "that its NVM holds a partly written record");
    }
    if (UpdatedAfter(run.console, failedAt)) {
      verdict->failures.push_back("an Updated line follows the failed record write of " + image.file);
    }
  }
}

// Rule: a further controller is never another card's. NVM reads (word and
// run), writes and checksum updates go only through handles of the chosen
// NIC's controller, its card's second controller and its further controller
// (RunRules); opens and identity calls may reach any list entry.
void CheckOtherCards(const RunRules &rules, const RunResult &run, const std::vector<std::string> &images,
                     Verdict *verdict) {
  std::set<std::string> card;
  for (const auto &image : {rules.chosenImage, rules.secondImage, rules.furtherImage}) {
    if (image) card.insert(*image);
  }
  for (size_t i = 0; i < run.trace.size(); ++i) {
    const SdkCall &call = run.trace[i];
    const bool nvm = IsRead(call) || call.op == SdkOp::WriteWord || call.op == SdkOp::WriteRun ||
                     call.op == SdkOp::Checksum;
    if (!nvm || call.handle == 0 || card.count(images[i]) != 0) continue;
    verdict->failures.push_back(std::string(SdkOpName(call.op)) + " (call " + std::to_string(i + 1) +
                                ", word " + Hex(call.offset) + ") goes through a handle of " +
                                (images[i].empty() ? std::string("no known controller") : images[i]) +
                                ", which is not a controller of the chosen card");
    return;
  }
}

}  // namespace quillar_sweep
