// The rules that a record is whole and true before it is written, for every
// swept run (clean or faulted):
//  - an "Updated" line only after the version text that the record carries
//    (the last one made for it) and every port address that goes into the
//    record were read, with the words that locate or order those addresses
//    (or the information file gave the addresses);
//  - a run that refuses a controller's record changes nothing in its NVM
//    (a staged VPD-enable word, which it then says is not committed, apart);
//  - a write-through controller whose record write stopped after some words
//    is reported as holding a partly written record, and never as updated;
//  - no NVM read or write reaches a controller outside the chosen card.
// Word numbers come from the fixture's layout (ImageRule), never from the
// tool's tables.
#ifndef QUILLAR_TESTS_SWEEP_SWEEP_RECORD_RULES_H
#define QUILLAR_TESTS_SWEEP_SWEEP_RECORD_RULES_H

#include <string>
#include <vector>

#include "tests/sweep/sweep_judge.h"

namespace quillar_sweep {

// The image that each call of the run reaches: for an NVM operation the
// controller whose open gave its handle last; empty for calls without one.
std::vector<std::string> CallImages(const SweepScenario &scenario, const RunResult &run);

// One "Updated" line for the record of `recordImage`, led to by the calls
// [from, to): the last version text made through its controller or the
// further controller whose ports go into the record was read whole, and no
// read of their address, pointer or selector words failed without a later
// read of the same word through that controller.
void CheckUpdatedReads(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                       const std::vector<std::string> &images, const std::string &recordImage,
                       size_t from, size_t to, Verdict *verdict);

// A run that refuses a controller's record (its console says that the NVM
// of NIC<n> keeps its stored VPD structure, that NIC<n> has no VPD area, or
// that its VPD area lies over other data) changes nothing in that
// controller's NVM.
void CheckRefusals(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                   const std::vector<std::string> &images, Verdict *verdict);

// A write-through controller (82599, X520-2, I350) whose record write ended
// failed is reported as holding (or as maybe holding) a partly written
// record when some of its words reached the NVM, and never as holding one
// when none did; it gets no "Updated" line.
void CheckPartialWrites(const SweepScenario &scenario, const RunRules &rules, const RunResult &run,
                        const std::vector<std::string> &images, Verdict *verdict);

// No NVM read, write or checksum update goes through a handle of a list
// entry outside the chosen NIC's controller, its card's second controller
// and its further controller.
void CheckOtherCards(const RunRules &rules, const RunResult &run, const std::vector<std::string> &images,
                     Verdict *verdict);

// Whether a read through `image` is one of the address reads whose words
// the information file gives instead (the chosen controller of 0x094E and
// 0x0949 when the file holds all four addresses): any read through it of
// neither a version word nor its VPD area, wherever a failed pointer read
// made it look. Its failure costs the record nothing.
bool ReadsGivenAddresses(const SweepScenario &scenario, const RunRules &rules, const std::string &image,
                         const SdkCall &call);

}  // namespace quillar_sweep

#endif  // QUILLAR_TESTS_SWEEP_SWEEP_RECORD_RULES_H
