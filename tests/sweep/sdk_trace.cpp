/*
 * Keeps a process-wide record of the tool's SDK calls. The linker routes each call to a __wrap_
 * function, which runs the __real_ operation first. Note or NoteOpen then appends an SdkCall
 * holding the status, NVM offset and word count, handle, PCI location and console length, and
 * returns the status unchanged. Trace lives for the whole process and only ClearTrace empties it.
 * SaveTrace and LoadTrace move its raw records through a file so a forked run can hand its calls
 * back.
 */
#include "tests/sweep/sdk_trace.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/sdk/nal_sdk.h"

namespace quillar_sweep {

// A value outside the enum's ten members falls through to "?".
const char *SdkOpName(SdkOp op) {
  switch (op) {
    case SdkOp::Scan: return "CudlScanForAdapters";
    case SdkOp::InitByNode: return "CudlInitializeAdapterByNode";
    case SdkOp::Init: return "CudlInitializeAdapter";
    case SdkOp::VendorInfo: return "NalGetVendorInformation";
    case SdkOp::DeviceName: return "NalGetDeviceName";
    case SdkOp::ReadWord: return "NalReadEeprom16";
    case SdkOp::ReadRun: return "NalReadEepromBuffer";
    case SdkOp::WriteWord: return "NalWriteEeprom16";
    case SdkOp::WriteRun: return "NalWriteEepromBuffer";
    case SdkOp::Checksum: return "NalUpdateEepromChecksum";
  }
  return "?";
}

// The zero-filled location leaves bits outside the four fields at 0, and each argument is cut to
// its field width first, so device 0x25 is stored as 0x05. The word then compares equal to what
// NoteOpen records from location->Pci.Word.
uint32_t LocationWord(uint32_t segment, uint32_t bus, uint32_t device, uint32_t function) {
  NAL_DEVICE_LOCATION location{};
  location.Pci.Fields.Segment = segment & 0xFF;
  location.Pci.Fields.Bus = bus & 0xFF;
  location.Pci.Fields.Device = device & 0x1F;
  location.Pci.Fields.Function = function & 0x7;
  return location.Pci.Word;
}

std::vector<SdkCall> &Trace() {
  // The vector is allocated once and never destroyed, so wrappers called while statics are being
  // torn down still append to a live vector.
  static std::vector<SdkCall> *calls = new std::vector<SdkCall>;
  return *calls;
}

void ClearTrace() { Trace().clear(); }

void SaveTrace(const std::string &path) {
  // The file holds the records' raw bytes, padding included, so only a build with the same SdkCall
  // layout can read it back.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(Trace().data()),
            static_cast<std::streamsize>(Trace().size() * sizeof(SdkCall)));
}

std::vector<SdkCall> LoadTrace(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only whole records are kept: if records were 32 bytes, a 100-byte file would give 3 records
  // and drop the last 4 bytes.
  std::vector<SdkCall> calls(bytes.size() / sizeof(SdkCall));
  // An absent or empty file yields an empty trace, and the copy is skipped.
  if (!calls.empty()) bytes.copy(reinterpret_cast<char *>(calls.data()), calls.size() * sizeof(SdkCall));
  return calls;
}

namespace {

// The console's length now: everything the tool printed before this call.
uint32_t ConsoleBytes() {
  // Flushing first makes ftell count bytes still held in stdout's buffer. When stdout cannot
  // report a position, ftell gives -1 and the length is recorded as 0.
  std::fflush(stdout);
  const long at = std::ftell(stdout);
  return at < 0 ? 0 : static_cast<uint32_t>(at);
}

NAL_STATUS Note(SdkOp op, NAL_STATUS status, uint32_t offset = 0, uint32_t count = 0,
                NAL_ADAPTER_HANDLE handle = nullptr) {
  // This runs after the real call has returned, so the console length includes whatever that call
  // printed.
  Trace().push_back(
      {op, status, offset, count, reinterpret_cast<uintptr_t>(handle), 0, ConsoleBytes()});
  return status;
}

// An open: which location it was for and the handle that the node holds after it.
NAL_STATUS NoteOpen(SdkOp op, NAL_STATUS status, CUDL_ADAPTER_NODE *node) {
  const uint32_t console = ConsoleBytes();
  // A null node records location 0 and handle 0. Both are read after the open, so they show what
  // the open left in the node.
  NAL_DEVICE_LOCATION *location = node != nullptr ? CudlGetAdapterLocation(node) : nullptr;
  NAL_ADAPTER_HANDLE handle = node != nullptr ? CudlGetAdapterHandle(node) : nullptr;
  Trace().push_back({op, status, 0, 0, reinterpret_cast<uintptr_t>(handle),
                     location != nullptr ? location->Pci.Word : 0, console});
  return status;
}

}  // namespace
}  // namespace quillar_sweep

using quillar_sweep::Note;
using quillar_sweep::NoteOpen;
using quillar_sweep::SdkOp;

// The wrappers: the linker sends the tool's calls here (--wrap=<name>), and
// each forwards to the stand-in's operation (__real_<name>).
extern "C" {
// Declarations of the real operations that the linker binds each __real_ name to.
NAL_STATUS __real_CudlScanForAdapters(UINT32, BOOLEAN, CUDL_ADAPTER_NODE **);
NAL_STATUS __real_CudlInitializeAdapterByNode(UINT32, CUDL_ADAPTER_NODE *);
NAL_STATUS __real_CudlInitializeAdapter(NAL_DEVICE_LOCATION *, PCI_DEVICE *, BOOLEAN, UINT32,
                                        CUDL_ADAPTER_NODE *);
NAL_STATUS __real_NalGetVendorInformation(NAL_ADAPTER_HANDLE, NAL_VENDOR_INFO *);
NAL_STATUS __real_NalGetDeviceName(NAL_DEVICE_LOCATION *, CHAR8 *, UINT32 *);
NAL_STATUS __real_NalReadEeprom16(NAL_ADAPTER_HANDLE, UINT32, UINT16 *);
NAL_STATUS __real_NalReadEepromBuffer(NAL_ADAPTER_HANDLE, UINT32, UINT32, UINT16 *);
NAL_STATUS __real_NalWriteEeprom16(NAL_ADAPTER_HANDLE, UINT32, UINT16);
NAL_STATUS __real_NalWriteEepromBuffer(NAL_ADAPTER_HANDLE, UINT32, UINT32, const UINT16 *);
NAL_STATUS __real_NalUpdateEepromChecksum(NAL_ADAPTER_HANDLE);

// Every wrapper records only after the real call returns, so calls appear in the trace in the
// order they finished.
NAL_STATUS __wrap_CudlScanForAdapters(UINT32 type, BOOLEAN init, CUDL_ADAPTER_NODE **head) {
  return Note(SdkOp::Scan, __real_CudlScanForAdapters(type, init, head));
}
NAL_STATUS __wrap_CudlInitializeAdapterByNode(UINT32 flags, CUDL_ADAPTER_NODE *node) {
  return NoteOpen(SdkOp::InitByNode, __real_CudlInitializeAdapterByNode(flags, node), node);
}
NAL_STATUS __wrap_CudlInitializeAdapter(NAL_DEVICE_LOCATION *location, PCI_DEVICE *device,
                                        BOOLEAN init, UINT32 flags, CUDL_ADAPTER_NODE *node) {
  return NoteOpen(SdkOp::Init, __real_CudlInitializeAdapter(location, device, init, flags, node),
                  node);
}
NAL_STATUS __wrap_NalGetVendorInformation(NAL_ADAPTER_HANDLE handle, NAL_VENDOR_INFO *info) {
  return Note(SdkOp::VendorInfo, __real_NalGetVendorInformation(handle, info));
}
NAL_STATUS __wrap_NalGetDeviceName(NAL_DEVICE_LOCATION *location, CHAR8 *name, UINT32 *size) {
  return Note(SdkOp::DeviceName, __real_NalGetDeviceName(location, name, size));
}
NAL_STATUS __wrap_NalReadEeprom16(NAL_ADAPTER_HANDLE handle, UINT32 offset, UINT16 *value) {
  // Word operations record a count of 1, which keeps them comparable with run operations over the
  // same words.
  return Note(SdkOp::ReadWord, __real_NalReadEeprom16(handle, offset, value), offset, 1, handle);
}
NAL_STATUS __wrap_NalReadEepromBuffer(NAL_ADAPTER_HANDLE handle, UINT32 offset, UINT32 count,
                                      UINT16 *buffer) {
  return Note(SdkOp::ReadRun, __real_NalReadEepromBuffer(handle, offset, count, buffer), offset,
              count, handle);
}
NAL_STATUS __wrap_NalWriteEeprom16(NAL_ADAPTER_HANDLE handle, UINT32 offset, UINT16 value) {
  return Note(SdkOp::WriteWord, __real_NalWriteEeprom16(handle, offset, value), offset, 1, handle);
}
NAL_STATUS __wrap_NalWriteEepromBuffer(NAL_ADAPTER_HANDLE handle, UINT32 offset, UINT32 count,
                                       const UINT16 *buffer) {
  return Note(SdkOp::WriteRun, __real_NalWriteEepromBuffer(handle, offset, count, buffer), offset,
              count, handle);
}
NAL_STATUS __wrap_NalUpdateEepromChecksum(NAL_ADAPTER_HANDLE handle) {
  // A checksum update touches no word range, so offset and count stay 0. The handle is recorded so
  // the call can be tied to an image.
  return Note(SdkOp::Checksum, __real_NalUpdateEepromChecksum(handle), 0, 0, handle);
}
}
