// One run of the tool for the sweep: in a child process (a crash or a
// sanitizer abort ends only that run), in a fresh copy of the scenario
// folder, with the given SDK calls failing ("fault-call k" lines).
#ifndef QUILLAR_TESTS_SWEEP_SWEEP_RUN_H
#define QUILLAR_TESTS_SWEEP_SWEEP_RUN_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/sweep/sdk_trace.h"
#include "tests/sweep/sweep_scenarios.h"

namespace quillar_sweep {

struct RunResult {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  std::string console;
  std::string errors;
  std::vector<SdkCall> trace;
  std::map<std::string, std::string> files;  // images and the tool's output files
  std::filesystem::path dir;                 // the run's folder
  uint32_t statusCalls = 0;                  // counted calls, by the stand-in's own count
};

// The child's side (the sweep started with --run-in <dir> quillar <args>):
// runs the tool there and exits with main's status.
int RunChild(const char *runDir, int argc, char **argv);

// Runs the scenario in a fresh folder `base`/<name>-<tag> with the calls
// `faults` (1-based) failing.
RunResult RunScenario(const SweepScenario &scenario, const std::filesystem::path &base,
                      const std::string &tag, const std::vector<uint32_t> &faults);

// The files that the sweep compares between runs.
std::vector<std::string> OutputFiles(const SweepScenario &scenario);

std::string ReadFile(const std::filesystem::path &path);
// A file's content, "<absent>" or "<directory>".
std::string FileState(const std::filesystem::path &path);
std::vector<uint16_t> Words(const std::string &bytes);
// The word of an image file as the stand-in reads it (0xFFFF past the end).
uint16_t WordAt(const std::vector<uint16_t> &image, size_t word);

}  // namespace quillar_sweep

#endif  // QUILLAR_TESTS_SWEEP_SWEEP_RUN_H
