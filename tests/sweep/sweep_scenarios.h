// The runs that the single-fault sweep works through: every end-to-end
// scenario that imports ("/I") or dumps ("/D") on a machine without faults
// of its own (every controller family, the multi-controller and
// two-controller cards).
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
