#include "tests/sweep/sweep_judge.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/sdk/nal_sdk.h"
#include "tests/sweep/sweep_record_rules.h"
#include "tools/fixtures/info_file_text.h"
#include "tools/fixtures/nvm_fixture.h"

namespace quillar_sweep {
namespace {

const uint16_t kChecksumTotal = 0xBABA;
const uint32_t kRecordWords = 97;
const uint32_t kHandleInvalid = 0xC86A2001u;
const char kUpdated[] = "Updated new VPD structure";
const char kSaved[] = "VPD structure is saved in file VPDInfo.txt.\n";
const char kNextRecord[] = "Importing VPD information for next LAN.\n";

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

bool IsWrite(const SdkCall &call) { return call.op == SdkOp::WriteWord || call.op == SdkOp::WriteRun; }
bool IsOpen(const SdkCall &call) { return call.op == SdkOp::InitByNode || call.op == SdkOp::Init; }

// Which image each handle of the run reaches: the function that the open
// was made for.
std::map<uintptr_t, std::string> HandleImages(const SweepScenario &scenario, const RunResult &run) {
  std::map<uintptr_t, std::string> images;
  for (const SdkCall &call : run.trace) {
    if (!IsOpen(call) || call.handle == 0) continue;
    const auto at = scenario.imageAt.find(call.location);
    if (at != scenario.imageAt.end()) images[call.handle] = at->second;
  }
  return images;
}

std::string ImageOf(const std::map<uintptr_t, std::string> &images, uintptr_t handle) {
  const auto at = images.find(handle);
  return at == images.end() ? std::string() : at->second;
}

// Writes reach only the writable words of the chosen card's controllers; the
// first write that does not is reported.
void CheckWrites(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                 Verdict *verdict) {
  const auto images = HandleImages(scenario, run);
  for (const SdkCall &call : run.trace) {
    // A write without an open adapter fails on its handle before any word
    // is looked at (the tool makes it to report the failure).
    if (!IsWrite(call) || call.handle == 0) continue;
    const std::string what = std::string(SdkOpName(call.op)) + " at word " + Hex(call.offset);
    if (call.status == kHandleInvalid) {
      verdict->failures.push_back(what + " through a handle that the SDK no longer holds open");
      return;
    }
    const ImageRule *image = FindImage(rules, ImageOf(images, call.handle));
    if (image == nullptr) {
      verdict->failures.push_back(what + " through a handle of no known controller");
      return;
    }
    for (uint32_t i = 0; i < call.count; ++i) {
      if (call.offset + i == 0 || image->writable.count(call.offset + i) == 0) {
        verdict->failures.push_back(what + " reaches word " + Hex(call.offset + i) + " of " +
                                    image->file + (image->writable.empty()
                                                       ? ", which this run may not write"
                                                       : ", outside its VPD area and enable word"));
        return;
      }
    }
  }
}

// Whether the run made a call of `op` through a handle of `file`, with a
// successful (`succeeded`) or failed status.
bool MadeCall(const std::map<uintptr_t, std::string> &images, const RunResult &run,
              const std::string &file, bool (*matches)(const SdkCall &), bool succeeded) {
  for (const SdkCall &call : run.trace) {
    if (matches(call) && ImageOf(images, call.handle) == file &&
        (call.status == NAL_SUCCESS) == succeeded) {
      return true;
    }
  }
  return false;
}

bool IsChecksum(const SdkCall &call) { return call.op == SdkOp::Checksum; }
bool IsWriteOrChecksum(const SdkCall &call) { return IsWrite(call) || IsChecksum(call); }

// Every image changed only where allowed, committed only by a checksum
// update, and keeping the checksum rule.
void CheckImages(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                 Verdict *verdict) {
  const auto images = HandleImages(scenario, run);
  for (const ImageRule &image : rules.images) {
    const std::vector<uint16_t> before = Words(ReadFile(scenario.dir / image.file));
    const std::vector<uint16_t> after = Words(run.files.at(image.file));
    bool changed = false;
    for (size_t w = 0; w < std::max(before.size(), after.size()); ++w) {
      if (WordAt(before, w) == WordAt(after, w)) continue;
      changed = true;
      if (w == 0 || image.allowed.count(static_cast<uint32_t>(w)) == 0) {
        char line[200];
        std::snprintf(line, sizeof(line), "%s: word 0x%zX changed from 0x%04X to 0x%04X%s",
                      image.file.c_str(), w, WordAt(before, w), WordAt(after, w),
                      image.allowed.empty() ? " (the image must stay unchanged)" : "");
        verdict->failures.push_back(line);
        break;
      }
    }
    if (!changed) continue;
    if (image.staging && !MadeCall(images, run, image.file, IsChecksum, true)) {
      verdict->failures.push_back(image.file + ": a staging controller's image changed without a "
                                               "successful checksum update");
    }
    const bool unfinished = !image.staging && MadeCall(images, run, image.file, IsWriteOrChecksum, false);
    if (quillar_fixture::ImageWordSum(after) != kChecksumTotal && !unfinished) {
      verdict->failures.push_back(image.file + ": changed, and its words no longer add up to 0xBABA");
    }
  }
}

// A failed run read that the tool did not retry word by word (through the
// same handle, from its first word on, among the calls [from, to)): its
// words are simply missing. A retried one is the retry's to report.
bool NotRetried(const RunResult &run, size_t from, size_t to, const SdkCall &failed) {
  for (size_t i = from; i < to; ++i) {
    const SdkCall &call = run.trace[i];
    if (call.op == SdkOp::ReadWord && call.handle == failed.handle && call.offset == failed.offset) {
      return false;
    }
  }
  return true;
}

// The calls made before console offset `at` and after the one `after`.
std::pair<size_t, size_t> CallsBetween(const RunResult &run, size_t after, size_t at) {
  size_t from = 0;
  while (from < run.trace.size() && after != 0 && run.trace[from].console <= after) ++from;
  size_t to = from;
  while (to < run.trace.size() && run.trace[to].console <= at) ++to;
  return {from, to};
}

// One "Updated" line; the calls [from, to) led to it.
void CheckOneUpdated(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                     const std::vector<std::string> &callImages, size_t from, size_t to,
                     Verdict *verdict) {
  const auto images = HandleImages(scenario, run);
  const std::string line = "an Updated line";
  size_t checksum = to;
  for (size_t i = from; i < to; ++i) {
    if (run.trace[i].op == SdkOp::Checksum) checksum = i;
  }
  if (checksum == to || run.trace[checksum].status != NAL_SUCCESS) {
    verdict->failures.push_back(line + " follows no successful checksum update");
    return;
  }
  const ImageRule *image = FindImage(rules, ImageOf(images, run.trace[checksum].handle));
  if (image == nullptr || image->writable.empty()) {
    verdict->failures.push_back(line + " follows a checksum update of a controller it may not write");
    return;
  }
  CheckUpdatedReads(scenario, rules, run, callImages, image->file, from, to, verdict);
  std::set<uint32_t> written;
  for (size_t i = from; i < to; ++i) {
    const SdkCall &call = run.trace[i];
    if (!IsWrite(call) || call.status != NAL_SUCCESS || ImageOf(images, call.handle) != image->file) continue;
    for (uint32_t w = 0; w < call.count; ++w) written.insert(call.offset + w);
  }
  if (!std::includes(written.begin(), written.end(), image->record.begin(), image->record.end())) {
    verdict->failures.push_back(line + " follows a write of " + image->file + " that did not finish");
  }
  for (size_t i = from; i < to; ++i) {
    const SdkCall &call = run.trace[i];
    if (call.op == SdkOp::ReadRun && call.status != NAL_SUCCESS && NotRetried(run, i + 1, to, call) &&
        !ReadsGivenAddresses(scenario, rules, callImages[i], call)) {
      verdict->failures.push_back(line + " follows a failed run read of " + std::to_string(call.count) +
                                  " words at " + Hex(call.offset));
      break;
    }
  }
  const std::vector<uint16_t> after = Words(run.files.at(image->file));
  if (quillar_fixture::ImageWordSum(after) != kChecksumTotal) {
    verdict->failures.push_back(line + ", but " + image->file + " does not keep the checksum rule");
  }
  // The chosen controller's record is the one that VPD.bin holds.
  const std::string &vpdBin = run.files.at("VPD.bin");
  if (image->file == rules.chosenImage && image->vpdArea && vpdBin.size() == 195) {
    const std::vector<uint16_t> record = Words(vpdBin.substr(0, 2 * kRecordWords));
    for (uint32_t w = 0; w < kRecordWords; ++w) {
      if (WordAt(after, *image->vpdArea + w) != record[w]) {
        verdict->failures.push_back(line + ", but the VPD area of " + image->file +
                                    " does not hold the record of VPD.bin (word " + std::to_string(w) + ")");
        break;
      }
    }
  }
}

void CheckUpdatedLines(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                       const std::vector<std::string> &callImages, Verdict *verdict) {
  size_t previous = 0;
  for (size_t at = 0; (at = run.console.find(kUpdated, at)) != std::string::npos; ++at) {
    if (at != 0 && run.console[at - 1] != '\n') continue;
    // A second controller's record starts afresh where the run says so.
    const size_t next = run.console.rfind(kNextRecord, at);
    if (next != std::string::npos && next > previous) previous = next;
    const auto calls = CallsBetween(run, previous, at);
    CheckOneUpdated(scenario, rules, run, callImages, calls.first, calls.second, verdict);
    previous = at;
  }
}

// The 97 words at an image's VPD area, of the image file's bytes (0xFFFF
// past its end). Only those words are decoded: the sweep asks for them in
// every run.
std::vector<uint16_t> AreaWords(const std::string &bytes, const ImageRule &image) {
  std::vector<uint16_t> area(kRecordWords, 0xFFFF);
  if (!image.vpdArea) return area;
  const size_t first = 2 * static_cast<size_t>(*image.vpdArea);
  const size_t available = bytes.size() > first ? (bytes.size() - first) / 2 : 0;
  const std::vector<uint16_t> words =
      Words(bytes.substr(std::min(first, bytes.size()), 2 * std::min<size_t>(available, kRecordWords)));
  std::copy(words.begin(), words.end(), area.begin());
  return area;
}

// A run that chose as the clean run did writes the clean run's records or
// none: each record controller's VPD area ends as the clean run left it, as
// it was before, or, where a write stopped part way, with the clean run's
// first words over the words it had.
void CheckRecordsAsClean(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                         const RunResult *clean, Verdict *verdict) {
  if (clean == nullptr || !rules.choseAsClean) return;
  for (const std::optional<std::string> &file : {rules.chosenImage, rules.secondImage}) {
    const ImageRule *image = file ? FindImage(rules, *file) : nullptr;
    if (image == nullptr || !image->vpdArea) continue;
    const std::vector<uint16_t> before = AreaWords(ReadFile(scenario.dir / image->file), *image);
    const std::vector<uint16_t> cleanArea = AreaWords(clean->files.at(image->file), *image);
    const std::vector<uint16_t> after = AreaWords(run.files.at(image->file), *image);
    uint32_t written = 0;
    while (written < kRecordWords && after[written] == cleanArea[written]) ++written;
    for (uint32_t w = written; w < kRecordWords; ++w) {
      if (after[w] != before[w]) {
        verdict->failures.push_back(image->file + ": its VPD area holds neither the clean run's record "
                                    "nor what it held (word " + std::to_string(w) + ")");
        break;
      }
    }
  }
}

// Whether `text` is the dump of the second controller's VPD area as the run
// left it: its stored words, with the first n words of the clean run's
// record over them where a write stopped after n words (the stand-in's
// shadow copy, which a dump in the same run reads, holds them).
bool DumpsSecondArea(const RunResult &run, const RunResult *clean, const ImageRule &image,
                     const std::string &text) {
  const std::vector<uint16_t> stored = AreaWords(run.files.at(image.file), image);
  const std::vector<uint16_t> written = clean != nullptr ? AreaWords(clean->files.at(image.file), image) : stored;
  for (uint32_t n = 0; n <= kRecordWords; ++n) {
    std::vector<uint16_t> area = stored;
    std::copy(written.begin(), written.begin() + n, area.begin());
    if (text == quillar_fixture::InfoFileTextOf(quillar_fixture::RecordBytesOfWords(area))) return true;
  }
  return false;
}

// The import's second-record section: from "Importing VPD information for
// next LAN." up to the dump's first line; empty when the run has none.
std::string SecondRecordSection(const std::string &console) {
  const size_t from = console.find(kNextRecord);
  if (from == std::string::npos) return "";
  size_t to = console.find("\nVPD.\n", from);
  const size_t old = console.find("\nOldVPD.\n", from);
  if (old < to) to = old;
  if (to == std::string::npos) to = console.size();
  return console.substr(from, to - from);
}

// Whether a run with "/I" did not write the second record: its second-record
// section (if it has one at all) holds no "Updated" line. The dump in the
// same run must then leave VPDInfo2.txt, which holds the texts meant for
// that record, as the operator gave it.
bool SecondRecordNotWritten(const SweepScenario &scenario, const std::string &console) {
  return scenario.imports && SecondRecordSection(console).find(kUpdated) == std::string::npos;
}

// The line of the import's second-record section that says the second
// controller is not taken or its VPD area is neither written nor read;
// empty when there is none.
std::string SecondRefusal(const std::string &console) {
  const std::string section = SecondRecordSection(console);
  for (const char *refusal : {"neither written nor read", "is not the second controller of this card",
                              "is not taken for a controller of this card"}) {
    const size_t at = section.find(refusal);
    if (at == std::string::npos) continue;
    const size_t start = section.rfind('\n', at);
    const size_t end = section.find('\n', at);
    return section.substr(start == std::string::npos ? 0 : start + 1,
                          end == std::string::npos ? std::string::npos : end - start - 1);
  }
  return "";
}

void CheckOutputFiles(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                      const RunResult *clean, Verdict *verdict) {
  const std::string &vpdBin = run.files.at("VPD.bin");
  const bool hasVpdBin = vpdBin != "<absent>" && vpdBin != "<directory>";
  if (hasVpdBin && vpdBin.size() != 195) {
    verdict->failures.push_back("VPD.bin holds " + std::to_string(vpdBin.size()) + " bytes, not 195");
  }
  const size_t saved = run.console.find(kSaved);
  if (saved != std::string::npos && hasVpdBin && vpdBin.size() == 195) {
    const std::string dump = quillar_fixture::InfoFileTextOf(std::vector<uint8_t>(vpdBin.begin(), vpdBin.end()));
    if (run.files.at("VPDInfo.txt") != dump) {
      verdict->failures.push_back("\"saved\" is printed, but VPDInfo.txt is not the dump of VPD.bin's record");
    } else if (run.console.compare(saved + sizeof(kSaved) - 1, dump.size(), dump) != 0) {
      verdict->failures.push_back("the console does not type VPDInfo.txt after the \"saved\" line");
    }
  }
  const std::string second = run.files.at("VPDInfo2.txt");
  if (second == FileState(scenario.dir / "VPDInfo2.txt")) return;
  // What the import said of the second controller stays true through the
  // dump: a controller it did not take, or a VPD area it refused, is not
  // dumped over the operator's file.
  const std::string refusal = SecondRefusal(run.console);
  if (!refusal.empty()) {
    verdict->failures.push_back("VPDInfo2.txt changed after the import said \"" + refusal + "\"");
    return;
  }
  if (SecondRecordNotWritten(scenario, run.console)) {
    verdict->failures.push_back("VPDInfo2.txt changed, but the import did not write the second record");
    return;
  }
  const ImageRule *image = rules.secondImage ? FindImage(rules, *rules.secondImage) : nullptr;
  if (image == nullptr) {
    verdict->failures.push_back("VPDInfo2.txt changed, but the chosen card has no second controller");
  } else if (hasVpdBin && vpdBin.size() == 195 &&
             second == quillar_fixture::InfoFileTextOf(std::vector<uint8_t>(vpdBin.begin(), vpdBin.end()))) {
    verdict->failures.push_back("VPDInfo2.txt holds the first controller's record");
  } else if (!DumpsSecondArea(run, clean, *image, second) &&
             (clean == nullptr || second != clean->files.at("VPDInfo2.txt"))) {
    verdict->failures.push_back("VPDInfo2.txt holds neither the second controller's record as the "
                                "run left it nor the clean run's file");
  }
}

// Lines by which a run says why VPDInfo2.txt is left as it was.
const char *const kSecondFileKeptReasons[] = {
    "Error getting the second LAN",
    "is not the second controller of this card",
    "is not taken for a controller of this card",
    "neither written nor read",
    "was not written in this run",
    "is left untouched",
    "could not create file VPDInfo2.txt",
};

// A run that chose as the clean run did passes the card's second controller
// over only where it says why: when the clean run imports the second record,
// the run has that section too, and when the clean run dumps the second
// controller into VPDInfo2.txt, the run does too or says why not. A run
// whose worker never opened the chosen NIC (its controller type unknown)
// does nothing with the card at all.
void CheckSecondControllerKept(const SweepScenario &scenario, const RunRules &rules,
                               const RunResult &run, const RunResult *clean, Verdict *verdict) {
  if (clean == nullptr || !rules.choseAsClean) return;
  const bool workerOpened = std::any_of(run.trace.begin(), run.trace.end(),
                                        [](const SdkCall &call) { return call.op == SdkOp::Init; });
  if (!workerOpened) return;
  if (clean->console.find(kNextRecord) != std::string::npos &&
      run.console.find(kNextRecord) == std::string::npos) {
    verdict->failures.push_back("the clean run imports the second controller's record; this run "
                                "passes it over without a word");
  }
  const std::string given = FileState(scenario.dir / "VPDInfo2.txt");
  if (clean->files.at("VPDInfo2.txt") == given || run.files.at("VPDInfo2.txt") != given) return;
  for (const char *reason : kSecondFileKeptReasons) {
    if (run.console.find(reason) != std::string::npos) return;
  }
  verdict->failures.push_back("the clean run dumps the second controller into VPDInfo2.txt; this "
                              "run leaves the file as it was without saying why");
}

// Once the import wrote the second record, nothing later in the run says
// that the second controller has no VPD area, or one that is neither written
// nor read.
void CheckSecondWrittenStaysTrue(const std::string &console, Verdict *verdict) {
  const std::string section = SecondRecordSection(console);
  if (section.find(kUpdated) == std::string::npos) return;
  const size_t after = console.find(section) + section.size();
  const size_t denial = console.find("neither written nor read", after);
  if (denial == std::string::npos) return;
  const size_t start = console.rfind('\n', denial);
  const size_t end = console.find('\n', denial);
  verdict->failures.push_back("the import wrote the second record, and the run then says \"" +
                              console.substr(start + 1, end - start - 1) + "\"");
}

const char *const kConsequenceMessages[] = {
    "NIC not found.\n",
    "has no VPD area in its NVM",
    "VPD area lies over words that hold other data",
    "Error getting the second LAN",
    "is not the second controller of this card",
    "Not able to import VPD information",
    "**** Error reading buffer",
    "**** Error writing buffer",
    "keeps its stored VPD structure",
    "Error: the EEPROM version could not be read from the NVM.\n",
    "now holds a partly written VPD structure",
    "is not the further controller of this card",
};

bool Reported(const RunResult &run, const SdkCall &failed) {
  const char *text = NalGetStatusCodeDescription(failed.status);
  if (run.console.find(text != nullptr ? text : "(null)") != std::string::npos) return true;
  for (const char *message : kConsequenceMessages) {
    if (run.console.find(message) != std::string::npos) return true;
  }
  return false;
}

bool InRecord(const SweepScenario &scenario, const SdkCall &call) {
  for (const ImageRule &image : scenario.images) {
    for (uint32_t i = 0; i < call.count; ++i) {
      if (image.record.count(call.offset + i) != 0) return true;
    }
  }
  return false;
}

}  // namespace

void JudgeRun(const SweepScenario &scenario, const RunResult &run, const RunResult *clean,
              Verdict *verdict) {
  if (!run.exited || run.exitCode != 0) {
    verdict->failures.push_back(run.exited ? "exit status " + std::to_string(run.exitCode)
                                           : "killed by signal " + std::to_string(run.signal));
    if (!run.errors.empty()) verdict->failures.push_back("stderr: " + run.errors.substr(0, 2000));
    return;
  }
  if (run.trace.size() != run.statusCalls) {
    verdict->failures.push_back("the trace holds " + std::to_string(run.trace.size()) +
                                " calls, the stand-in counted " + std::to_string(run.statusCalls));
    return;
  }
  const RunRules rules = RulesOfRun(scenario, run.console);
  CheckWrites(scenario, rules, run, verdict);
  CheckImages(scenario, rules, run, verdict);
  const std::vector<std::string> callImages = CallImages(scenario, run);
  CheckUpdatedLines(scenario, rules, run, callImages, verdict);
  CheckRefusals(scenario, rules, run, callImages, verdict);
  CheckPartialWrites(scenario, rules, run, callImages, verdict);
  CheckOtherCards(rules, run, callImages, verdict);
  CheckOutputFiles(scenario, rules, run, clean, verdict);
  CheckRecordsAsClean(scenario, rules, run, clean, verdict);
  CheckSecondControllerKept(scenario, rules, run, clean, verdict);
  CheckSecondWrittenStaysTrue(run.console, verdict);
}

void JudgeFaults(const SweepScenario &scenario, const RunResult &reference, const RunResult &clean,
                 const RunResult &run, const std::vector<uint32_t> &faults, Verdict *verdict) {
  JudgeRun(scenario, run, &clean, verdict);
  if (!run.exited || run.exitCode != 0 || run.trace.size() != run.statusCalls) return;
  for (uint32_t k : faults) {
    if (run.trace.size() < k || run.trace[k - 1].status == NAL_SUCCESS) {
      verdict->failures.push_back("the injected fault did not hit call " + std::to_string(k));
      return;
    }
  }
  const uint32_t last = faults.back();
  for (uint32_t i = 0; i + 1 < last; ++i) {
    if (i >= reference.trace.size() || run.trace[i].op != reference.trace[i].op) {
      verdict->failures.push_back("call " + std::to_string(i + 1) + " differs from the run without this fault");
      return;
    }
  }
  const SdkCall &failed = run.trace[last - 1];
  if (Reported(run, failed) || run.files == reference.files) return;
  // Single words whose status the tool leaves unchecked by design: version,
  // selector and pointer words (a failed enable read leaves the word as it
  // was). Never a read of the record, never a run read.
  if (failed.op == SdkOp::ReadWord && !InRecord(scenario, failed)) {
    verdict->silent = true;
    return;
  }
  const char *text = NalGetStatusCodeDescription(failed.status);
  char line[240];
  std::snprintf(line, sizeof(line), "failure of %s (word 0x%X, %u words, status 0x%08X \"%s\") not reported",
                SdkOpName(failed.op), failed.offset, failed.count, failed.status,
                text != nullptr ? text : "(null)");
  verdict->failures.push_back(line);
}

}  // namespace quillar_sweep
