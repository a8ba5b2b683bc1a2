// The runs that the fault sweep works through: every end-to-end scenario of
// the table that imports ("/I") or dumps ("/D"), each with what a run may do
// to every NVM image. Which images belong to the chosen card, and where each
// controller keeps its VPD area, come from the scenario's machine and the
// fixture's own layout facts, never from the tool (whose console says only
// which NIC it chose, and that NIC must have the configured IDs).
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
  std::set<uint32_t> writable;      // words the run may write: none on other cards and
                                    // in a run without "/I"; on the chosen controller
                                    // and its card's second one their VPD area, enable
                                    // word and checksum word
  std::set<uint32_t> allowed;       // words the image file may change: none for an image
                                    // that the scenario protects; else the writable ones
  bool staging = false;             // writes reach the file only with a successful checksum update

  // The controller's layout facts for the record rules, from the fixture's
  // own placement (nvm_fixture.h), never from the tool's layout table.
  std::string designation;
  uint32_t ports = 0;                     // its list entries
  bool writesThrough = false;             // 82599, X520-2, I350: every write reaches the file
  std::optional<uint32_t> enableWord;     // the VPD-enable word
  std::set<uint32_t> versionWords;        // EEPROM version word and the two ETrack words
  std::set<uint32_t> pointerWords;        // pointer and selector words that locate or order
                                          // the port addresses its own reader takes
  std::vector<uint32_t> portMacs;         // first word of port i's address, for its own reader
  std::set<uint32_t> lanPointerWords;     // I350 with a LAN pointer chain: its two pointer words
  std::vector<uint32_t> lanPointerMacs;   // ... and port i's address behind them
};

// One entry of the adapter list as the scan builds it.
struct ListEntry {
  std::string image;
  uint16_t device = 0, subDevice = 0;
  uint16_t segment = 0;
  uint8_t bus = 0;
  int card = 0;  // the card that carries it, as the scenario lays the machine out
};

struct SweepScenario {
  std::string name;
  std::vector<std::string> args;
  std::filesystem::path dir;  // the folder as the run finds it
  std::vector<ImageRule> images;   // writable and allowed as for the chosen controller's
                                   // card when the scenario expects it to change
  std::vector<bool> unchanged;     // per image: the scenario expects it unchanged
  std::vector<ListEntry> list;     // the adapter list
  uint32_t device = 0, subsystem = 0;  // what Quillar.cfg names
  std::map<uint32_t, std::string> imageAt;  // PCI location word -> image file of that function
  bool imports = false;            // "/I" among the arguments
  bool hasOwnFaults = false;       // the machine already fails some calls
  bool fileGivesMacs = false;      // VPDInfo.txt gives all four addresses V2 to V5 (12 hex digits)
  bool cleanRunOnly = false;       // no failures are injected into its runs
};

// The rules of one run: the images that the NIC it chose (its "+ Found NIC"
// line, when that list entry has the configured IDs) may change. The
// scenario's own expectations bound them when the run chose the NIC that
// the clean run chooses on a machine without faults of its own.
struct RunRules {
  std::vector<ImageRule> images;
  std::optional<std::string> chosenImage;  // the chosen NIC's controller
  std::optional<std::string> secondImage;  // its card's second controller (0x1D91, 0x1E2E):
                                           // the entry right after its ports, on its card
  // The further controller of a multi-controller card: the controller right
  // after the chosen one's ports (on 0x091F right before them) when the
  // scenario's layout puts it on the chosen one's card.
  std::optional<std::string> furtherImage;
  bool furtherPortsInRecord = false;  // its ports go into the chosen NIC's record
  // The run chose the NIC that the clean run chose, with the scenario's own
  // machine: whatever failed, it writes the clean run's records or none.
  bool choseAsClean = false;
};
RunRules RulesOfRun(const SweepScenario &scenario, const std::string &console);

// Writes every scenario's folder under `root` and describes it.
std::vector<SweepScenario> MakeSweepScenarios(const std::filesystem::path &root);

const ImageRule *FindImage(const RunRules &rules, const std::string &file);

}  // namespace quillar_sweep

#endif  // QUILLAR_TESTS_SWEEP_SWEEP_SCENARIOS_H
