// The fault sweep over the end-to-end runs of "/I" and "/D" (every scenario
// of the table that imports or dumps). Each run is made once without
// injected failures, then once for each k with the k-th status-returning SDK
// call failing ("fault-call k" in the simulated machine); a scenario that
// asks for its clean run alone gets no faulted runs. Calls that a failed
// run makes only because of its failure (the word-by-word fallbacks, which
// the run without failures never makes) are failed in turn too: a bounded
// sample of them, with the first failure kept. What each run must satisfy is
// in sweep_judge.h.
//
// With --pairs the sweep makes a double-fault pass instead: for a few
// staging, write-through and multi-controller scenarios, every pair (k, j)
// with j a call after k that the run failing at k makes (its fallback calls
// sampled as above).
//
// With --single-only every run has one failing call (no second failure
// after the first): the sanitized build's sweep, whose runs are slow.
//
//   fault_sweep [--only <name>]... [--pairs | --single-only] [--shard <i>/<n>] [--jobs <n>] [--list]
// An unknown option or scenario name fails the sweep.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/sweep/sdk_trace.h"
#include "tests/sweep/sweep_judge.h"
#include "tests/sweep/sweep_run.h"
#include "tests/sweep/sweep_scenarios.h"

namespace fs = std::filesystem;
using namespace quillar_sweep;

namespace {

// The double-fault pass: staging controllers (X710 with its run write, E610),
// a write-through one (82599), a multi-controller card (X540 0x0847) and a
// two-controller card's dump (E810 0x1D91).
const char *const kPairScenarios[] = {"x710-import", "e610-import", "82599-import", "x540-0847",
                                      "e810-1d91-dump"};

// Calls made only after a failure: at most this many of them per failure
// are failed in turn (the first ones, the last ones and some in between).
const size_t kFallbackSample = 6;

struct Options {
  std::vector<std::string> only;
  bool list = false;
  bool pairs = false;
  bool singleOnly = false;  // no second failure after the first
  unsigned shard = 0, shards = 1;
  unsigned jobs = std::max(2u, std::thread::hardware_concurrency());
};

bool ParseOptions(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const bool both = (arg == "--pairs" && options->singleOnly) || (arg == "--single-only" && options->pairs);
    if (arg == "--only" && hasValue) {
      options->only.push_back(argv[++i]);
    } else if (arg == "--list") {
      options->list = true;
    } else if (arg == "--pairs" && !both) {
      options->pairs = true;
    } else if (arg == "--single-only" && !both) {
      options->singleOnly = true;
    } else if (arg == "--jobs" && hasValue && std::sscanf(argv[++i], "%u", &options->jobs) == 1 &&
               options->jobs > 0) {
    } else if (arg == "--shard" && hasValue &&
               std::sscanf(argv[++i], "%u/%u", &options->shard, &options->shards) == 2 &&
               options->shard < options->shards) {
    } else {
      std::fprintf(stderr, "fault_sweep: bad option %s\nusage: fault_sweep [--only <name>]... "
                           "[--pairs | --single-only] [--shard <i>/<n>] [--jobs <n>] [--list]\n",
                   arg.c_str());
      return false;
    }
  }
  return true;
}

// Keeps the scenarios that the options name; false (after a message) when a
// name is none of the table's.
bool SelectScenarios(const Options &options, std::vector<SweepScenario> *scenarios) {
  std::vector<std::string> names = options.only;
  if (options.pairs && names.empty()) names.assign(std::begin(kPairScenarios), std::end(kPairScenarios));
  for (const std::string &name : names) {
    if (std::none_of(scenarios->begin(), scenarios->end(),
                     [&](const SweepScenario &s) { return s.name == name; })) {
      std::fprintf(stderr, "fault_sweep: no scenario %s that imports or dumps\n", name.c_str());
      return false;
    }
  }
  std::vector<SweepScenario> named, kept;
  for (const SweepScenario &s : *scenarios) {
    if (names.empty() || std::count(names.begin(), names.end(), s.name) != 0) named.push_back(s);
  }
  for (size_t i = options.shard; i < named.size(); i += options.shards) kept.push_back(named[i]);
  *scenarios = kept;
  return true;
}

void ParallelFor(size_t count, unsigned jobs, const std::function<void(size_t)> &work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) work(i);
    });
  }
  for (std::thread &worker : workers) worker.join();
}

struct ScenarioSummary {
  std::string name;
  uint32_t calls = 0;
  uint32_t runs = 0;
  uint32_t silent = 0;
  std::vector<std::string> failures;
  std::mutex lock;
};

std::string Label(const RunResult &clean, const std::vector<uint32_t> &faults) {
  std::string label;
  for (uint32_t k : faults) {
    label += (label.empty() ? "k=" : ", then ") + std::to_string(k);
    if (k <= clean.trace.size() && label.find(',') == std::string::npos) {
      label += std::string(" (") + SdkOpName(clean.trace[k - 1].op) + ")";
    }
  }
  return label;
}

// Runs the scenario with `faults` failing, judges it against `reference`,
// and keeps the folder of a failed run for a look.
RunResult RunAndJudge(const SweepScenario &scenario, const fs::path &base, const RunResult &clean,
                      const RunResult &reference, const std::vector<uint32_t> &faults,
                      ScenarioSummary *summary) {
  std::string tag = "k";
  for (uint32_t k : faults) tag += std::to_string(k) + "-";
  RunResult run = RunScenario(scenario, base, tag, faults);
  Verdict verdict;
  JudgeFaults(scenario, reference, clean, run, faults, &verdict);
  if (verdict.failures.empty()) fs::remove_all(run.dir);
  std::lock_guard<std::mutex> hold(summary->lock);
  summary->runs++;
  if (verdict.silent) summary->silent++;
  for (const std::string &failure : verdict.failures) {
    summary->failures.push_back(Label(clean, faults) + ": " + failure + " [" + run.dir.filename().string() + "]");
  }
  return run;
}

// The calls after k of the run failing at k that fail in turn. Calls that
// the clean run never makes (another operation, word or count: the
// word-by-word fallbacks) are sampled; with `all` every other call after k
// is taken too.
std::vector<uint32_t> SecondFaults(const RunResult &clean, const RunResult &run, uint32_t k, bool all) {
  std::set<std::tuple<SdkOp, uint32_t, uint32_t>> made;
  for (const SdkCall &call : clean.trace) made.insert({call.op, call.offset, call.count});
  std::vector<uint32_t> known, fresh;
  for (uint32_t j = k + 1; j <= run.trace.size(); ++j) {
    const SdkCall &call = run.trace[j - 1];
    (made.count({call.op, call.offset, call.count}) == 0 ? fresh : known).push_back(j);
  }
  std::vector<uint32_t> picked = all ? known : std::vector<uint32_t>();
  if (fresh.size() <= kFallbackSample) {
    picked.insert(picked.end(), fresh.begin(), fresh.end());
  } else {
    for (size_t i = 0; i < kFallbackSample; ++i) {
      picked.push_back(fresh[i * (fresh.size() - 1) / (kFallbackSample - 1)]);
    }
    picked.push_back(fresh[1]);
    picked.push_back(fresh[fresh.size() - 2]);
  }
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  return picked;
}

struct Work {
  size_t scenario;
  uint32_t k;
};

void SweepFault(const SweepScenario &scenario, const fs::path &base, const RunResult &clean, uint32_t k,
                const Options &options, ScenarioSummary *summary) {
  const RunResult single = RunAndJudge(scenario, base, clean, clean, {k}, summary);
  if (options.singleOnly || single.trace.size() != single.statusCalls) return;
  for (uint32_t j : SecondFaults(clean, single, k, options.pairs)) {
    RunAndJudge(scenario, base, clean, single, {k, j}, summary);
  }
}

// The runs without injected failures, judged; their call counts go into
// the summaries.
std::vector<RunResult> CleanRuns(const std::vector<SweepScenario> &scenarios, const fs::path &base,
                                 unsigned jobs, std::vector<ScenarioSummary> *summaries) {
  std::vector<RunResult> cleans(scenarios.size());
  ParallelFor(scenarios.size(), jobs, [&](size_t i) {
    ScenarioSummary &summary = (*summaries)[i];
    summary.name = scenarios[i].name;
    cleans[i] = RunScenario(scenarios[i], base, "clean", {});
    summary.calls = static_cast<uint32_t>(cleans[i].trace.size());
    Verdict verdict;
    JudgeRun(scenarios[i], cleans[i], nullptr, &verdict);
    for (const std::string &failure : verdict.failures) summary.failures.push_back("clean: " + failure);
    if (verdict.failures.empty()) fs::remove_all(cleans[i].dir);
  });
  return cleans;
}

// One line per scenario with its first failures, every failure in
// failures.txt under `base`; returns the number of failures.
size_t PrintSummaries(const std::vector<ScenarioSummary> &summaries, const fs::path &base) {
  uint32_t runs = 0;
  size_t failed = 0;
  std::FILE *all = std::fopen((base / "failures.txt").c_str(), "w");
  for (const ScenarioSummary &summary : summaries) {
    std::printf("%-36s %4u calls, %5u faulted runs, %3u unchecked reads, %zu failures\n",
                summary.name.c_str(), summary.calls, summary.runs, summary.silent, summary.failures.size());
    std::vector<std::string> shown = summary.failures;
    std::sort(shown.begin(), shown.end());
    for (size_t i = 0; i < shown.size() && i < 12; ++i) std::printf("    %s\n", shown[i].c_str());
    for (const std::string &failure : shown) {
      if (all != nullptr) std::fprintf(all, "%s: %s\n", summary.name.c_str(), failure.c_str());
    }
    runs += summary.runs;
    failed += summary.failures.size();
  }
  if (all != nullptr) std::fclose(all);
  std::printf("%zu scenarios, %u faulted runs, %zu failures\n", summaries.size(), runs, failed);
  if (failed == 0) {
    fs::remove_all(base);
  } else {
    std::printf("failed runs kept in %s (every failure in failures.txt there)\n", base.c_str());
  }
  return failed;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--run-in") == 0) return RunChild(argv[2], argc - 3, argv + 3);
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;

  char pattern[] = "/tmp/quillar-sweep-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const fs::path base = pattern;
  std::vector<SweepScenario> scenarios = MakeSweepScenarios(base / "scenarios");
  if (!SelectScenarios(options, &scenarios) || scenarios.empty()) {
    if (scenarios.empty()) std::fprintf(stderr, "fault_sweep: no scenario to sweep\n");
    fs::remove_all(base);
    return 2;
  }
  if (options.list) {
    for (const SweepScenario &s : scenarios) std::printf("%s\n", s.name.c_str());
    fs::remove_all(base);
    return 0;
  }

  std::vector<ScenarioSummary> summaries(scenarios.size());
  const std::vector<RunResult> cleans = CleanRuns(scenarios, base, options.jobs, &summaries);
  std::vector<Work> work;
  for (size_t i = 0; i < scenarios.size(); ++i) {
    if (!summaries[i].failures.empty()) continue;  // a clean run that fails says enough
    if (scenarios[i].cleanRunOnly) continue;
    for (uint32_t k = 1; k <= cleans[i].trace.size(); ++k) work.push_back({i, k});
  }
  ParallelFor(work.size(), options.jobs, [&](size_t w) {
    const size_t i = work[w].scenario;
    SweepFault(scenarios[i], base, cleans[i], work[w].k, options, &summaries[i]);
  });
  const size_t failed = PrintSummaries(summaries, base);
  return failed == 0 ? 0 : 1;
}
