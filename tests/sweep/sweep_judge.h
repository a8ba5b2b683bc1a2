// What the sweep demands of a run, clean or with failing SDK calls.
//
// Every run:
//  - ends normally with main's exit status 0, and its trace holds every call
//    that the stand-in counted;
//  - writes (only with "/I") only through handles of the controllers that
//    the configuration names and of their card's second controller, only
//    their VPD area, enable word and checksum word, never word 0, never
//    through a handle that the SDK no longer holds open; images of other
//    controllers, and images that the scenario protects, do not change;
//  - changes a staging controller's image only with a successful checksum
//    update of that controller, and leaves every image keeping the checksum
//    rule or unchanged (a write-through controller whose write or checksum
//    update failed excepted: its words are in the NVM already);
//  - prints an "Updated" line only after a successful checksum update of a
//    controller whose whole VPD area was written, with no failed run read
//    left unrecovered before it (but of addresses that the information file
//    gives), and only when the record's version text and addresses were
//    read (sweep_record_rules.h); the first controller's area then holds the
//    record that VPD.bin holds;
//  - changes nothing in the NVM of a controller whose record it refuses (a
//    staged VPD-enable word, said to be uncommitted, apart), reports a
//    write-through controller's record write that stopped after some words
//    as partly written, and reads no controller outside the chosen card
//    (sweep_record_rules.h);
//  - holds in its output files what it claims: VPD.bin has 195 bytes; a
//    "saved" line means that VPDInfo.txt is the dump of VPD.bin's record and
//    that the console typed it; VPDInfo2.txt changes only into the dump of
//    the second controller's stored record (or what the clean run wrote),
//    never into the first controller's record, and not at all once the
//    import said that the second controller is not taken or that its VPD
//    area is neither written nor read, nor after an import ("/I") that did
//    not write the second record (no "Updated" line in its second-record
//    section, or no such section).
//  - when it chose the NIC that the clean run chose, on the scenario's own
//    machine: leaves each record controller's VPD area as the clean run
//    left it, as it was, or with the clean run's first words over it (a
//    write that stopped); imports the second record where the clean run
//    does (but for a run that never opened the chosen NIC), and leaves
//    VPDInfo2.txt as it was where the clean run dumps into it only with a
//    line that says why;
//  - once the import wrote the second record, never says later that the
//    second controller's VPD area is neither written nor read.
// A faulted run must also report its failure (below).
#ifndef QUILLAR_TESTS_SWEEP_SWEEP_JUDGE_H
#define QUILLAR_TESTS_SWEEP_SWEEP_JUDGE_H

#include <string>
#include <vector>

#include "tests/sweep/sweep_run.h"
#include "tests/sweep/sweep_scenarios.h"

namespace quillar_sweep {

struct Verdict {
  std::vector<std::string> failures;
  bool silent = false;  // an unchecked read that left no trace on the console
};

// The rules for every run. `clean` is the scenario's run without injected
// failures (null when `run` is that run).
void JudgeRun(const SweepScenario &scenario, const RunResult &run, const RunResult *clean,
              Verdict *verdict);

// The rules for a run whose calls `faults` failed, against `reference`, the
// run that made the same calls up to the last of them without its failure:
// each injected call failed, the calls before the last one are the
// reference's, and the last failure was reported on the console (its status
// text or a message of its consequence), or the run recovered completely (its
// files equal the reference's). Reads that the tool leaves unchecked on
// purpose (single version, selector and pointer words) are accepted without
// a report and counted apart; a failed run read is never.
void JudgeFaults(const SweepScenario &scenario, const RunResult &reference, const RunResult &clean,
                 const RunResult &run, const std::vector<uint32_t> &faults, Verdict *verdict);

}  // namespace quillar_sweep

#endif  // QUILLAR_TESTS_SWEEP_SWEEP_JUDGE_H
