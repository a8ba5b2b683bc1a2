// The runs that the fault sweep works through: every end-to-end scenario of
// the table that imports ("/I") or dumps ("/D"), each with what a run may do
// to every NVM image. Which images belong to the chosen card, and where each
// controller keeps its VPD area, come from the scenario's machine and the
// fixture's own layout facts, never from the tool.
#ifndef QUILLAR_TESTS_SWEEP_SWEEP_SCENARIOS_H
#define QUILLAR_TESTS_SWEEP_SWEEP_SCENARIOS_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillar_sweep {

// What a run may change in one NVM image.
struct ImageRule {
  std::string file;
  std::optional<uint32_t> vpdArea;  // first of the VPD area's 97 words
  std::set<uint32_t> record;        // the VPD area's 97 words
  std::set<uint32_t> writable;      // words the tool may write: none on other cards and
                                    // in a run without "/I"; on the controllers that the
                                    // configuration names (and their card's second one)
                                    // their VPD area, enable word and checksum word
  std::set<uint32_t> allowed;       // words the image file may change: none for a protected
                                    // image (the scenario expects it unchanged); else the
                                    // writable ones (the enable word only when the
                                    // scenario lets it change)
  bool staging = false;             // writes reach the file only with a successful checksum update
};

struct SweepScenario {
  std::string name;
  std::vector<std::string> args;
  std::filesystem::path dir;  // the folder as the run finds it
  std::vector<ImageRule> images;
  std::map<uint32_t, std::string> imageAt;  // PCI location word -> image file of that function
  std::optional<std::string> chosenImage;   // the controller that Quillar.cfg names
  std::optional<std::string> secondImage;   // its card's second controller (0x1D91, 0x1E2E)
  bool hasOwnFaults = false;                // the machine already fails some calls
};

// Writes every scenario's folder under `root` and describes it.
std::vector<SweepScenario> MakeSweepScenarios(const std::filesystem::path &root);

const ImageRule *FindImage(const SweepScenario &scenario, const std::string &file);

}  // namespace quillar_sweep

#endif  // QUILLAR_TESTS_SWEEP_SWEEP_SCENARIOS_H
