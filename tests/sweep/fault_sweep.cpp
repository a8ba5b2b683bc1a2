// The single-fault sweep: every end-to-end run of "/I" and "/D" is made once
// cleanly to learn how many status-returning SDK calls it makes, then once
// for each k with the k-th of those calls failing ("fault-call k" in the
// simulated machine). Each run happens in a child process (a crash or a
// sanitizer abort ends only that run) in a fresh copy of the scenario folder.
// The child is this program again, started with --run-in.
//
// After each faulted run the sweep checks:
//  - the run ended normally with main's exit status (0);
//  - the injected call did fail (the trace of the run shows it), and the run
//    made the same calls as the clean run before it;
//  - no NVM word changed outside the VPD area, the VPD-enable word and the
//    checksum word of its image, and no write call of the tool reached
//    beyond them; NVM word 0 was never written;
//  - a staging controller's image file changed only when a checksum update
//    succeeded in the run (an unfinished write leaves the file as it was);
//  - the failure was reported: the console shows the injected status's text
//    or a message of its consequence ("NIC not found.", no VPD area, no
//    second controller, import refused), or the run recovered completely
//    (its NVM images and files equal the clean run's). Reads that the tool
//    leaves unchecked on purpose (version and MAC words, whose values only go
//    into the record) are accepted without a report and counted apart.
//
//   fault_sweep [--only <name>] [--list] [--jobs N]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/sim_firmware.h"
#include "platform/sdk/nal_sdk.h"
#include "platform/sdk_sim/sim_families.h"
#include "tests/sweep/sdk_trace.h"
#include "tests/sweep/sweep_scenarios.h"

namespace fs = std::filesystem;
using namespace quillar_sweep;

namespace {


std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendLine(const fs::path &path, const std::string &line) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << "\n" << line << "\n";
}

std::vector<uint16_t> Words(const std::string &bytes) {
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                     (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return words;
}

// The word of an image file as the stand-in reads it (0xFFFF past the end).
uint16_t WordAt(const std::vector<uint16_t> &image, size_t word) {
  return word < image.size() ? image[word] : 0xFFFF;
}

struct RunResult {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  std::string console;
  std::string errors;
  std::vector<SdkCall> trace;
  std::map<std::string, std::string> files;  // images and the tool's output files
};

// The child's side of a run (the sweep started with --run-in): the tool on
// the simulated firmware in `runDir`, its console in console.txt, stderr in
// errors.txt, the SDK calls in trace.bin; exits with main's status.
int RunChild(const char *runDir, int argc, char **argv) {
  if (chdir(runDir) != 0) return 120;
  if (freopen("console.txt", "w", stdout) == nullptr) return 121;
  const int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errors < 0 || dup2(errors, 2) < 0) return 122;
  ClearTrace();
  const EFI_STATUS status = RunOnSimulatedFirmware(SimFirmwareDefaults(), argc, argv);
  fflush(stdout);
  SaveTrace("trace.bin");
  return EFI_ERROR(status) ? 100 : static_cast<int>(status & 0xFF);
}

// Runs the tool in a child process in `runDir` with the scenario's command
// line. The child is this program started afresh (fork, then exec at once):
// a crash or a sanitizer abort ends only that run, and no lock of the
// sweep's threads is inherited.
RunResult RunTool(const fs::path &runDir, const std::vector<std::string> &args,
                  const std::vector<std::string> &outputFiles) {
  RunResult result;
  std::vector<std::string> storage = {"fault_sweep", "--run-in", runDir.string(), "quillar"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.console = ReadFile(runDir / "console.txt");
  result.errors = ReadFile(runDir / "errors.txt");
  result.trace = LoadTrace((runDir / "trace.bin").string());
  for (const std::string &name : outputFiles) {
    result.files[name] = fs::exists(runDir / name) ? ReadFile(runDir / name) : "<absent>";
  }
  return result;
}

fs::path FreshRunDir(const SweepScenario &scenario, const fs::path &base, const std::string &tag) {
  const fs::path dir = base / (scenario.name + "-" + tag);
  fs::remove_all(dir);
  fs::copy(scenario.dir, dir, fs::copy_options::recursive);
  return dir;
}

uint32_t StatsValue(const std::string &stats, const std::string &name) {
  std::istringstream in(stats);
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value) {
    if (key == name) return static_cast<uint32_t>(value);
  }
  return 0;
}

struct Verdict {
  std::vector<std::string> failures;
  bool silent = false;  // an unchecked read that left no trace on the console
};

bool Allowed(const SweepScenario &scenario, uint32_t word) {
  for (const ImageRule &image : scenario.images) {
    if (image.allowed.count(word) != 0) return true;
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

// NVM rules that hold for every run, clean or faulted.
void CheckNvm(const SweepScenario &scenario, const RunResult &run, Verdict *verdict) {
  for (const SdkCall &call : run.trace) {
    // A write without an open adapter fails on its handle before any word
    // is looked at (the tool still makes it, to report the failure).
    if (call.op != SdkOp::WriteWord && call.op != SdkOp::WriteRun) continue;
    if (call.handle == 0) continue;
    for (uint32_t i = 0; i < call.count; ++i) {
      if (call.offset + i == 0 || !Allowed(scenario, call.offset + i)) {
        verdict->failures.push_back(std::string(SdkOpName(call.op)) + " reaches word " +
                                    std::to_string(call.offset + i) +
                                    ", outside every VPD area and enable word");
        break;
      }
    }
  }
  bool committed = false;
  for (const SdkCall &call : run.trace) {
    if (call.op == SdkOp::Checksum && call.status == NAL_SUCCESS) committed = true;
  }
  for (const ImageRule &image : scenario.images) {
    const std::vector<uint16_t> before = Words(ReadFile(scenario.dir / image.file));
    const std::vector<uint16_t> after = Words(run.files.at(image.file));
    const size_t words = std::max(before.size(), after.size());
    bool changed = false;
    for (size_t w = 0; w < words; ++w) {
      if (WordAt(before, w) == WordAt(after, w)) continue;
      changed = true;
      if (w == 0 || image.allowed.count(static_cast<uint32_t>(w)) == 0) {
        char line[160];
        snprintf(line, sizeof(line), "%s: word 0x%zX changed from 0x%04X to 0x%04X", image.file.c_str(),
                 w, WordAt(before, w), WordAt(after, w));
        verdict->failures.push_back(line);
        break;
      }
    }
    if (changed && image.staging && !committed) {
      verdict->failures.push_back(image.file +
                                  ": a staging controller's image changed without a successful "
                                  "checksum update");
    }
  }
}

const char *const kConsequenceMessages[] = {
    "NIC not found.\n",
    "has no VPD area in its NVM",
    "Error getting the second LAN",
    "is not the second controller of this card",
    "Not able to import VPD information",
};

Verdict JudgeFault(const SweepScenario &scenario, const RunResult &clean, const RunResult &run,
                   uint32_t k) {
  Verdict verdict;
  if (!run.exited || run.exitCode != 0) {
    verdict.failures.push_back(run.exited ? "exit status " + std::to_string(run.exitCode)
                                          : "killed by signal " + std::to_string(run.signal));
    if (!run.errors.empty()) verdict.failures.push_back("stderr: " + run.errors.substr(0, 2000));
    return verdict;
  }
  if (run.trace.size() < k || run.trace[k - 1].status == NAL_SUCCESS) {
    verdict.failures.push_back("the injected fault did not hit call " + std::to_string(k));
    return verdict;
  }
  for (uint32_t i = 0; i + 1 < k; ++i) {
    if (run.trace[i].op != clean.trace[i].op) {
      verdict.failures.push_back("call " + std::to_string(i + 1) + " differs from the clean run");
      return verdict;
    }
  }
  CheckNvm(scenario, run, &verdict);

  const SdkCall &failed = run.trace[k - 1];
  const char *text = NalGetStatusCodeDescription(failed.status);
  const std::string shown = text != nullptr ? text : "(null)";
  if (run.console.find(shown) != std::string::npos) return verdict;
  for (const char *message : kConsequenceMessages) {
    if (run.console.find(message) != std::string::npos) return verdict;
  }
  if (run.files == clean.files) return verdict;  // recovered completely
  // Reads whose status the tool leaves unchecked by design: version, MAC and
  // VPD-enable words (a failed enable read leaves the word as it was). Never
  // a read of the record itself.
  if ((failed.op == SdkOp::ReadWord || (failed.op == SdkOp::ReadRun && failed.count <= 3)) &&
      !InRecord(scenario, failed)) {
    verdict.silent = true;
    return verdict;
  }
  char line[200];
  snprintf(line, sizeof(line), "failure of %s (word %u, %u words, status 0x%08X \"%s\") not reported",
           SdkOpName(failed.op), failed.offset, failed.count, failed.status, shown.c_str());
  verdict.failures.push_back(line);
  return verdict;
}

struct ScenarioSummary {
  std::string name;
  uint32_t calls = 0;
  uint32_t faults = 0;
  uint32_t silent = 0;
  std::vector<std::string> failures;
};

ScenarioSummary SweepOne(const SweepScenario &scenario, const fs::path &base) {
  ScenarioSummary summary;
  summary.name = scenario.name;
  std::vector<std::string> outputs = {"VPD.bin", "VPDInfo.txt", "VPDInfo2.txt"};
  for (const ImageRule &image : scenario.images) outputs.push_back(image.file);

  const fs::path cleanDir = FreshRunDir(scenario, base, "clean");
  AppendLine(cleanDir / "SimMachine.txt", "stats stats.txt");
  const RunResult clean = RunTool(cleanDir, scenario.args, outputs);
  summary.calls = StatsValue(ReadFile(cleanDir / "stats.txt"), "StatusCalls");
  Verdict cleanVerdict;
  if (!clean.exited || clean.exitCode != 0) cleanVerdict.failures.push_back("clean run failed");
  if (clean.trace.size() != summary.calls) {
    cleanVerdict.failures.push_back("trace holds " + std::to_string(clean.trace.size()) +
                                    " calls, the stand-in counted " + std::to_string(summary.calls));
  }
  CheckNvm(scenario, clean, &cleanVerdict);
  for (const std::string &failure : cleanVerdict.failures) summary.failures.push_back("clean: " + failure);
  fs::remove_all(cleanDir);
  if (!summary.failures.empty()) return summary;

  for (uint32_t k = 1; k <= summary.calls; ++k) {
    const fs::path dir = FreshRunDir(scenario, base, "k");
    char line[40];
    snprintf(line, sizeof(line), "fault-call %X", k);
    AppendLine(dir / "SimMachine.txt", line);
    const RunResult run = RunTool(dir, scenario.args, outputs);
    const Verdict verdict = JudgeFault(scenario, clean, run, k);
    summary.faults++;
    if (verdict.silent) summary.silent++;
    for (const std::string &failure : verdict.failures) {
      summary.failures.push_back("k=" + std::to_string(k) + " (" +
                                 SdkOpName(clean.trace[k - 1].op) + "): " + failure);
    }
    if (!verdict.failures.empty()) {
      // Keep the folder of a failed run for a look.
      fs::rename(dir, base / (scenario.name + "-failed-k" + std::to_string(k)));
    } else {
      fs::remove_all(dir);
    }
  }
  return summary;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--run-in") == 0) {
    return RunChild(argv[2], argc - 3, argv + 3);
  }
  std::string only;
  bool list = false;
  unsigned jobs = std::max(2u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--only" && i + 1 < argc) only = argv[++i];
    else if (arg == "--list") list = true;
    else if (arg == "--jobs" && i + 1 < argc) jobs = static_cast<unsigned>(std::stoul(argv[++i]));
  }

  char pattern[] = "/tmp/quillar-sweep-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const fs::path base = pattern;
  std::vector<SweepScenario> scenarios = MakeSweepScenarios(base / "scenarios");
  if (!only.empty()) {
    scenarios.erase(std::remove_if(scenarios.begin(), scenarios.end(),
                                   [&](const SweepScenario &s) { return s.name != only; }),
                    scenarios.end());
  }
  if (list) {
    for (const SweepScenario &s : scenarios) std::printf("%s\n", s.name.c_str());
    fs::remove_all(base);
    return 0;
  }

  std::vector<ScenarioSummary> summaries(scenarios.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < scenarios.size(); i = next++) summaries[i] = SweepOne(scenarios[i], base);
    });
  }
  for (std::thread &worker : workers) worker.join();

  uint32_t faults = 0;
  size_t failed = 0;
  for (const ScenarioSummary &summary : summaries) {
    std::printf("%-32s %4u calls, %4u faults tried, %3u unchecked reads, %zu failures\n",
                summary.name.c_str(), summary.calls, summary.faults, summary.silent,
                summary.failures.size());
    for (size_t i = 0; i < summary.failures.size() && i < 10; ++i) {
      std::printf("    %s\n", summary.failures[i].c_str());
    }
    faults += summary.faults;
    failed += summary.failures.size();
  }
  std::printf("%zu scenarios, %u faults tried, %zu failures\n", summaries.size(), faults, failed);
  if (failed == 0) {
    fs::remove_all(base);
  } else {
    std::printf("failed runs kept in %s\n", base.c_str());
  }
  return failed == 0 ? 0 : 1;
}
