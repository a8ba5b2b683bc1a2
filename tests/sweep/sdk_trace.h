// A record of every status-returning SDK call that the tool makes in one
// run, kept by link-time wrappers around the SDK operations (the sweep is
// linked with --wrap for each of them), in the same order in which the SDK
// stand-in counts calls for its "fault-call" lines.
#ifndef QUILLAR_TESTS_SWEEP_SDK_TRACE_H
#define QUILLAR_TESTS_SWEEP_SDK_TRACE_H

#include <cstdint>
#include <string>
#include <vector>

namespace quillar_sweep {

enum class SdkOp : uint8_t {
  Scan,
  InitByNode,
  Init,
  VendorInfo,
  DeviceName,
  ReadWord,
  ReadRun,
  WriteWord,
  WriteRun,
  Checksum,
};

const char *SdkOpName(SdkOp op);

struct SdkCall {
  SdkOp op;
  uint32_t status;
  uint32_t offset;    // NVM operations: first word
  uint32_t count;     // NVM operations: words (1 for word operations)
  uintptr_t handle;   // NVM operations: the adapter handle; opens: the node's handle after it
  uint32_t location;  // opens: the node's PCI location word (bus, device, function, segment)
  uint32_t console;   // bytes on the console when the call was made
};

// The PCI location word of segment, bus, device and function, as an open
// records it.
uint32_t LocationWord(uint32_t segment, uint32_t bus, uint32_t device, uint32_t function);

// Calls recorded since the last ClearTrace.
std::vector<SdkCall> &Trace();
void ClearTrace();

// The trace as a file, so that a forked run can hand it to the sweep.
void SaveTrace(const std::string &path);
std::vector<SdkCall> LoadTrace(const std::string &path);

}  // namespace quillar_sweep

#endif  // QUILLAR_TESTS_SWEEP_SDK_TRACE_H
