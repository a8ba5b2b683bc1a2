// The runs that the single-fault sweep works through: for every controller
// family an import ("/I") and a dump ("/D") of a one-card machine, and the
// two-controller card (subsystem ID 0x1D91) with both.
#ifndef QUILLAR_TESTS_SWEEP_SWEEP_SCENARIOS_H
#define QUILLAR_TESTS_SWEEP_SWEEP_SCENARIOS_H

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quillar_sweep {

// What a run may change in one NVM image file.
struct ImageRule {
  std::string file;
  std::set<uint32_t> record;   // the VPD area's 97 words
  std::set<uint32_t> allowed;  // the VPD area's 97 words, the VPD-enable word, the checksum word
  bool staging = false;        // writes reach the file only with a successful checksum update
};

struct SweepScenario {
  std::string name;
  std::vector<std::string> args;
  std::filesystem::path dir;  // the folder as the run finds it
  std::vector<ImageRule> images;
};

// Writes every scenario's folder under `root` and describes it.
std::vector<SweepScenario> MakeSweepScenarios(const std::filesystem::path &root);

}  // namespace quillar_sweep

#endif  // QUILLAR_TESTS_SWEEP_SWEEP_SCENARIOS_H
