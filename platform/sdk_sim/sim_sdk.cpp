// The SDK stand-in: every operation of platform/sdk/nal_sdk.h over the
// simulated machine of sim_machine.cpp, keeping to what the tool passes to
// each operation and relies on in return. See README.md beside this file.
#include "platform/libc.h"
#include "platform/sdk/nal_sdk.h"
#include "platform/sdk_sim/sim_control.h"
#include "platform/sdk_sim/sim_internal.h"

namespace {

// The entries must follow the order of the SimOperation values, because SimOperationName indexes
// this array directly by the operation.
const char *const kOperationNames[SIM_OP_COUNT] = {
    "NalInitializeOs",
    "NalExitOs",
    "NalGetStatusCodeDescription",
    "NalGetVendorInformation",
    "NalGetDeviceName",
    "NalReadEeprom16",
    "NalReadEepromBuffer",
    "NalWriteEeprom16",
    "NalWriteEepromBuffer",
    "NalUpdateEepromChecksum",
    "CudlScanForAdapters",
    "CudlCountAdapters",
    "CudlGetAdapterByIndex",
    "CudlInitializeAdapterByNode",
    "CudlInitializeAdapter",
    "CudlGetAdapterHandle",
    "CudlGetAdapterLocation",
    "CudlGetAdapterPciDevice",
    "CudlReleaseAdapter",
    "CudlFreeAdapterList",
};

// Pairs a status code with the text that NalGetStatusCodeDescription returns for it.
struct StatusText {
  NAL_STATUS Status;
  const char *Text;
};

// The status texts of the stand-in: the texts of every status that the tool's
// paths can meet, byte for byte as the real SDK has them, and the few other
// codes that the stand-in itself returns.
const StatusText kStatusTexts[] = {
    {NAL_SUCCESS, "Success"},
    {NAL_INVALID_PARAMETER, "A parameter was invalid"},
    {NAL_NOT_ENOUGH_SPACE, "Not enough space"},
    {NAL_NOT_IMPLEMENTED, "Not Implemented"},
    {NAL_AQ_COMMAND_FAILED, "Admin Queue command failed"},
    {NAL_AQ_API_VER_NOT_SUPPORTED, "Admin Queue API version is not supported by this software"},
    {NAL_INVALID_ADAPTER_HANDLE, "Adapter handle is invalid"},
    {NAL_EEPROM_BAD_INDEX, "EEPROM index is bad or out of range"},
    {NAL_EEPROM_WRITE_FAILED, "EEPROM write failure"},
    {NAL_EEPROM_READ_FAILED, "Failed to read EEPROM or EEPROM image."},
    {NAL_EEPROM_RO_WORD_WRITE_FAILED, "Attempt to write RO word failed"},
    {NAL_FIRMWARE_CHECKSUM_FAILED, "Firmware Checksum validation failed."},
    {NAL_PCI_RESOURCES_EXCLUSIVE, "PCI memory resources are exclusive"},
    {NAL_INITIALIZATION_FAILED, "NAL could not initialize adapter"},
    {NAL_DEVICE_NOT_SUPPORTED, "This module does not support this device"},
    {CUDL_ADAPTER_LIST_NOT_GENERATED, "Adapter list was not generated"},
    {NAL_OS_INIT_FAILED, "The OS layer found no firmware access to PCI"},
};

// NalGetDeviceName returns this name for a function that has neither a family nor a name override.
const char kUnknownDevice[] = "Unknown Device";

// Every entry point bumps its own counter before any argument check, so SimCallCount also counts
// calls that fail or are rejected.
void CountCall(SimOperation operation) { ++gSim.Calls[operation]; }

// Sort key of a location: segment, bus, device, function.
uint32_t SortKey(uint32_t location) {
  // The location holds bus in bits 0 to 7, device in bits 8 to 12, function in bits 13 to 15 and
  // segment in bits 24 to 31; bits 16 to 23 take no part in the key.
  uint32_t bus = location & 0xFF;
  uint32_t device = (location >> 8) & 0x1F;
  uint32_t function = (location >> 13) & 0x7;
  uint32_t segment = (location >> 24) & 0xFF;
  // The fields are rebuilt with segment highest and bus above device, so plain integer order is
  // the wanted order: location 0x01004503 (segment 1, bus 3, device 5, function 2) gives key
  // 0x01030502.
  return (segment << 24) | (bus << 16) | (device << 8) | function;
}

// Only a function with a family is supported: scans skip the others, OpenAt refuses them, and
// NalGetDeviceName names them kUnknownDevice unless they have an override.
bool Supported(const SimFunction *function) { return function->Family != nullptr; }

// The handle stores only a function index, and its NVM words are those of that function's
// controller, reached through the function's Controller index.
SimController *ControllerOf(NAL_ADAPTER_HANDLE handle) {
  return &gSim.Controllers[gSim.Functions[handle->Function].Controller];
}

const SimFunction *FunctionOf(NAL_ADAPTER_HANDLE handle) {
  return &gSim.Functions[handle->Function];
}

// The last open entry moves into the freed slot, so open handles stay packed in the first
// OpenCount slots and their order changes. The record stays on CreatedHandles, marked closed.
void CloseHandle(NAL_ADAPTER_HANDLE handle) {
  for (uint32_t i = 0; i < gSim.OpenCount; ++i) {
    if (gSim.OpenHandles[i] == handle) {
      gSim.OpenHandles[i] = gSim.OpenHandles[gSim.OpenCount - 1];
      gSim.OpenHandles[--gSim.OpenCount] = nullptr;
      break;
    }
  }
  handle->Open = false;
}

// Closes the node's adapter if the SDK holds it open; NalHandle becomes NULL.
bool ReleaseNode(CUDL_ADAPTER_NODE *node) {
  // SimOpenHandle gives null for a handle that is already closed or was never opened, so such a
  // node returns false and nothing is closed a second time.
  NAL_ADAPTER_HANDLE handle = SimOpenHandle(node->NalHandle);
  node->NalHandle = nullptr;
  if (handle == nullptr) return false;
  CloseHandle(handle);
  return true;
}

// Opens the function at the node's location into the node's handle, which is
// null when the open fails: the SDK's internal status. A non-zero status can
// come with a handle (the "init-status" fault).
NAL_STATUS OpenAt(CUDL_ADAPTER_NODE *node, bool injected, NAL_STATUS injectedStatus) {
  // The node's handle is cleared first, so every failing path below leaves it null.
  NAL_ADAPTER_HANDLE *handle = &node->NalHandle;
  *handle = nullptr;
  // An injected call fault fails the open before the machine is consulted, and it returns the
  // status that SimCallFails chose.
  if (injected) return injectedStatus;
  SimFunction *function = SimFindFunction(node->DeviceLocation.Pci.Word);
  if (function == nullptr) return NAL_INITIALIZATION_FAILED;
  if (!Supported(function)) return NAL_DEVICE_NOT_SUPPORTED;
  // The "init" fault is checked before the open limit, so it wins over that limit.
  const SimFault *fault = SimFindFault(function, SIM_FAULT_INIT, 0, 0);
  if (fault != nullptr) return fault->Status;
  // The open is refused once SIM_MAX_OPEN_ADAPTERS handles are open at the same time.
  if (gSim.OpenCount >= SIM_MAX_OPEN_ADAPTERS) return SIM_OPEN_LIMIT_STATUS;
  NAL_ADAPTER_HANDLE created =
      static_cast<NAL_ADAPTER_HANDLE>(malloc(sizeof(struct NAL_ADAPTER_STRUCTURE)));
  if (created == nullptr) return NAL_INITIALIZATION_FAILED;
  // The function index is the pointer's distance from the start of gSim.Functions.
  created->Function = static_cast<uint32_t>(function - gSim.Functions);
  created->Open = true;
  created->Node = node;
  // Each record joins the CreatedHandles chain and stays there after closing until ForgetHandlesOf
  // frees it with its node. Until then a closed handle's address cannot be reused by a new open.
  created->NextCreated = gSim.CreatedHandles;
  gSim.CreatedHandles = created;
  gSim.OpenHandles[gSim.OpenCount++] = created;
  *handle = created;
  // The "init-status" fault lets the open succeed but reports its status; each caller decides what
  // a handle with a non-zero status means.
  fault = SimFindFault(function, SIM_FAULT_INIT_STATUS, 0, 0);
  return fault != nullptr ? fault->Status : NAL_SUCCESS;
}

// With InitFlags bit 29 the SDK reads the adapter's MAC address (NVM words 0
// to 2) into the node.
void ReadMacIntoNode(CUDL_ADAPTER_NODE *node, UINT32 initFlags) {
  // Nothing is read when the open failed or the flag is clear, so MacAddress keeps what it held;
  // for a scanned node that is zero, from calloc.
  if (node->NalHandle == nullptr || (initFlags & CUDL_INIT_FLAGS_READ_MAC) == 0) return;
  const SimController *controller = ControllerOf(node->NalHandle);
  for (uint32_t i = 0; i < 3; ++i) {
    // Each NVM word gives two bytes, low byte first: words 0x2211, 0x4433 and 0x6655 give 11 22 33
    // 44 55 66.
    node->MacAddress[2 * i] = static_cast<UINT8>(controller->Nvm[i]);
    node->MacAddress[2 * i + 1] = static_cast<UINT8>(controller->Nvm[i] >> 8);
  }
}

// Frees the (closed) handle records of a node that is about to be freed:
// with the node gone, no later open can be confused with them.
void ForgetHandlesOf(const CUDL_ADAPTER_NODE *node) {
  // The walk goes through a pointer to the link itself, so unlinking the head and unlinking a
  // later record take the same step.
  NAL_ADAPTER_HANDLE *link = &gSim.CreatedHandles;
  while (*link != nullptr) {
    NAL_ADAPTER_HANDLE handle = *link;
    // Open records are skipped; FreeNodes releases the node before this call, so the node's own
    // handle is closed by then.
    if (handle->Node == node && !handle->Open) {
      *link = handle->NextCreated;
      free(handle);
    } else {
      link = &handle->NextCreated;
    }
  }
}

// Next is saved before each node is freed, and each node's handle is released and its records
// forgotten. The head ends null, so a later call or rescan starts from an empty list.
void FreeNodes(CUDL_ADAPTER_NODE **head) {
  CUDL_ADAPTER_NODE *node = *head;
  while (node != nullptr) {
    CUDL_ADAPTER_NODE *next = node->Next;
    ReleaseNode(node);
    ForgetHandlesOf(node);
    free(node);
    node = next;
  }
  *head = nullptr;
}

void FillConfigSpace(const SimFunction *function, PCI_DEVICE *device) {
  // Everything not set below, the rest of the header and of config space, reads as zero.
  SimZeroBytes(device, sizeof(*device));
  device->Header.VendorId = function->VendorId;
  device->Header.DeviceId = function->DeviceId;
  device->Header.RevisionId = function->RevisionId;
  device->Header.ClassCode[2] = 0x02;  // network controller, Ethernet
  device->Header.SubVendorId = function->SubVendorId;
  device->Header.SubDeviceId = function->SubDeviceId;
}

// The checks that every NVM operation makes before the family is involved:
// the handle, then a range of words.
bool InRange(const SimController *controller, UINT32 offset, UINT32 count) {
  // The sum is done in 64 bits so offset plus count cannot wrap: offset 0xFFFFFFFF with count 2
  // would wrap to 1 in 32 bits and pass. A count of zero passes here, so the buffer operations
  // reject it themselves.
  return static_cast<uint64_t>(offset) + count <= controller->Words;
}

// Stores `count` words from word `offset` on as a run write does: into shadow
// RAM for a staging family, else into the image file at once. False, with
// nothing changed, when the image file cannot be written.
bool StoreRun(SimController *controller, UINT32 offset, UINT32 count, const UINT16 *buffer) {
  // The caller has already range-checked the run, so offset plus count is within the controller's
  // words.
  const size_t bytes = static_cast<size_t>(count) * 2;
  if (controller->Family->StagesWrites) {
    // memmove also copes with a caller buffer that overlaps the controller's own words.
    memmove(controller->Nvm + offset, buffer, bytes);
    // Dirty marks staged words that are not yet in the image file; NalUpdateEepromChecksum writes
    // the whole image and clears it.
    controller->Dirty = true;
    return true;
  }
  // The old words are saved so that a failed persist can put them back and the shadow keeps
  // matching the file. If this copy cannot be made, the write fails before anything changes.
  uint16_t *previous = static_cast<uint16_t *>(malloc(bytes));
  if (previous == nullptr) return false;
  memcpy(previous, controller->Nvm + offset, bytes);
  memmove(controller->Nvm + offset, buffer, bytes);
  bool persisted = SimPersistWords(controller, offset, count);
  if (!persisted) memcpy(controller->Nvm + offset, previous, bytes);
  free(previous);
  return persisted;
}

}  // namespace

// ---- sim_control.h -------------------------------------------------------

const char *SimOperationName(SimOperation operation) {
  // The cast to unsigned makes a negative operation value large, so it fails this test too.
  if (static_cast<uint32_t>(operation) >= SIM_OP_COUNT) return nullptr;
  return kOperationNames[operation];
}

uint32_t SimCallCount(SimOperation operation) {
  if (static_cast<uint32_t>(operation) >= SIM_OP_COUNT) return 0;
  return gSim.Calls[operation];
}

// This counts only calls numbered by SimCallFails while a machine is loaded; call faults are
// matched against these numbers.
uint32_t SimStatusCallCount(void) { return gSim.StatusCalls; }
uint64_t SimNvmWordsRead(void) { return gSim.NvmWordsRead; }
uint64_t SimNvmWordsWritten(void) { return gSim.NvmWordsWritten; }
uint32_t SimOpenAdapterCount(void) { return gSim.OpenCount; }

uint32_t SimHandleRecordCount(void) {
  uint32_t count = 0;
  // Open and closed records are counted alike, since closing keeps a record on the chain until its
  // node is freed.
  for (NAL_ADAPTER_HANDLE h = gSim.CreatedHandles; h != nullptr; h = h->NextCreated) ++count;
  return count;
}

// ---- shared helpers ------------------------------------------------------

bool SimCallFails(NAL_STATUS defaultStatus, NAL_STATUS *status) {
  // Until the machine is loaded no call is numbered and none can fail.
  if (!gSim.MachineLoaded) return false;
  // Calls are numbered from 1, and a fault with Call n fails the n-th numbered call, whatever
  // operation that is. The first matching entry wins, and without HasStatus the operation's own
  // default status is used.
  uint32_t call = ++gSim.StatusCalls;
  for (uint32_t i = 0; i < gSim.CallFaultCount; ++i) {
    if (gSim.CallFaults[i].Call == call) {
      *status = gSim.CallFaults[i].HasStatus ? gSim.CallFaults[i].Status : defaultStatus;
      return true;
    }
  }
  return false;
}

// Membership in the open set, not the pointer itself, decides validity: a closed handle or any
// unknown pointer gives null, which the NVM operations turn into NAL_INVALID_ADAPTER_HANDLE.
NAL_ADAPTER_HANDLE SimOpenHandle(NAL_ADAPTER_HANDLE handle) {
  if (handle == nullptr) return nullptr;
  for (uint32_t i = 0; i < gSim.OpenCount; ++i) {
    if (gSim.OpenHandles[i] == handle) return handle;
  }
  return nullptr;
}

// ---- OS layer ------------------------------------------------------------

extern "C" NAL_STATUS NalInitializeOs(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  (void)ImageHandle;
  // Runs before the C runtime is set up: firmware services and our own
  // helpers only. A state left from an earlier session (in-process tests) is
  // dropped first; it was allocated while the runtime was up.
  if (gSim.OsUp || gSim.MachineLoaded) SimReleaseMachine();
  // Counters, flags and the open set all start from zero here, so this call is the first one the
  // new session records.
  SimZeroBytes(&gSim, sizeof(gSim));
  CountCall(SIM_OP_NAL_INITIALIZE_OS);
  // On this failure OsUp stays false, so a later scan loads no machine.
  if (SystemTable == nullptr || SystemTable->BootServices == nullptr ||
      SystemTable->BootServices->LocateProtocol == nullptr) {
    return NAL_OS_INIT_FAILED;
  }
  static const EFI_GUID kPciRootBridgeGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
  void *rootBridge = nullptr;
  EFI_STATUS status =
      SystemTable->BootServices->LocateProtocol(&kPciRootBridgeGuid, nullptr, &rootBridge);
  // The OS layer comes up only if a PCI root bridge is located; the protocol pointer itself is not
  // kept.
  if (EFI_ERROR(status) || rootBridge == nullptr) return NAL_OS_INIT_FAILED;
  gSim.OsUp = true;
  return NAL_SUCCESS;
}

extern "C" NAL_STATUS NalExitOs(void) {
  // No files and no printf: the runtime's streams may be closed already.
  CountCall(SIM_OP_NAL_EXIT_OS);
  // Without a session, or on a second call, nothing happens beyond counting the call.
  if (!gSim.OsUp && !gSim.MachineLoaded) return NAL_SUCCESS;
  SimReleaseMachine();  // open adapters, staged words and all memory
  gSim.OsUp = false;
  return NAL_SUCCESS;
}

extern "C" const CHAR8 *NalGetStatusCodeDescription(NAL_STATUS Status) {
  CountCall(SIM_OP_NAL_GET_STATUS_CODE_DESCRIPTION);
  for (const StatusText &entry : kStatusTexts) {
    if (entry.Status == Status) return entry.Text;
  }
  // A code that is not in the table gives null, so callers must cope with a missing text.
  return nullptr;
}

// ---- identity and names --------------------------------------------------

extern "C" NAL_STATUS NalGetVendorInformation(NAL_ADAPTER_HANDLE Handle,
                                              NAL_VENDOR_INFO *VendorInfo) {
  CountCall(SIM_OP_NAL_GET_VENDOR_INFORMATION);
  NAL_STATUS injected;
  // The call fault is checked before the handle, so an injected failure fires even with a bad
  // handle and uses up one call number whatever the arguments are.
  if (SimCallFails(NAL_EEPROM_READ_FAILED, &injected)) return injected;
  NAL_ADAPTER_HANDLE handle = SimOpenHandle(Handle);
  if (handle == nullptr) return NAL_INVALID_ADAPTER_HANDLE;
  // The handle is checked first: a bad handle together with a null VendorInfo reports
  // NAL_INVALID_ADAPTER_HANDLE.
  if (VendorInfo == nullptr) return NAL_INVALID_PARAMETER;
  const SimFunction *function = FunctionOf(handle);
  const SimFault *fault = SimFindFault(function, SIM_FAULT_VENDOR_INFO, 0, 0);
  if (fault != nullptr) return fault->Status;
  VendorInfo->VendorId = function->VendorId;
  VendorInfo->DeviceId = function->DeviceId;
  VendorInfo->SubVendorId = function->SubVendorId;
  VendorInfo->SubDeviceId = function->SubDeviceId;
  VendorInfo->RevisionId = function->RevisionId;
  return NAL_SUCCESS;
}

extern "C" NAL_STATUS NalGetDeviceName(NAL_DEVICE_LOCATION *Location, CHAR8 *Name, UINT32 *Size) {
  CountCall(SIM_OP_NAL_GET_DEVICE_NAME);
  NAL_STATUS injected;
  if (SimCallFails(NAL_DEVICE_NOT_SUPPORTED, &injected)) return injected;
  if (Location == nullptr || Name == nullptr || Size == nullptr) return NAL_INVALID_PARAMETER;
  const SimFunction *function = SimFindFunction(Location->Pci.Word);
  // The function is looked up by location alone, so unsupported functions get a name too; only a
  // location with no function fails.
  if (function == nullptr) return NAL_DEVICE_NOT_SUPPORTED;
  const SimFault *fault = SimFindFault(function, SIM_FAULT_DEVICE_NAME, 0, 0);
  if (fault != nullptr) return fault->Status;
  const char *name = function->NameOverride != nullptr ? function->NameOverride
                     : Supported(function)            ? function->Family->ProductName
                                                      : kUnknownDevice;
  UINT32 length = static_cast<UINT32>(strlen(name));
  UINT32 size = *Size;
  // With a Size of zero nothing is written into Name, not even the terminator.
  if (size > 0) {
    // At most size minus 1 bytes are copied, and the text is always terminated: a 10-character
    // name with size 8 copies 7 bytes and a zero.
    UINT32 copied = length < size - 1 ? length : size - 1;
    memcpy(Name, name, copied);
    Name[copied] = 0;
  }
  *Size = length;
  return length >= size ? NAL_NOT_ENOUGH_SPACE : NAL_SUCCESS;
}

// ---- NVM word access -----------------------------------------------------

extern "C" NAL_STATUS NalReadEeprom16(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT16 *Value) {
  CountCall(SIM_OP_NAL_READ_EEPROM16);
  NAL_STATUS injected;
  if (SimCallFails(NAL_EEPROM_READ_FAILED, &injected)) return injected;
  NAL_ADAPTER_HANDLE handle = SimOpenHandle(Handle);
  if (handle == nullptr) return NAL_INVALID_ADAPTER_HANDLE;
  if (Value == nullptr) return NAL_INVALID_PARAMETER;
  const SimController *controller = ControllerOf(handle);
  // The range is checked before the word fault, so a fault on a word past the end is never met.
  if (!InRange(controller, Offset, 1)) return NAL_EEPROM_BAD_INDEX;
  const SimFault *fault = SimFindFault(FunctionOf(handle), SIM_FAULT_READ_WORD, Offset, 1);
  if (fault != nullptr) return fault->Status;
  *Value = controller->Nvm[Offset];
  // Only successful reads count toward SimNvmWordsRead.
  ++gSim.NvmWordsRead;
  return NAL_SUCCESS;
}

extern "C" NAL_STATUS NalReadEepromBuffer(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT32 Count,
                                          UINT16 *Buffer) {
  CountCall(SIM_OP_NAL_READ_EEPROM_BUFFER);
  NAL_STATUS injected;
  if (SimCallFails(NAL_EEPROM_READ_FAILED, &injected)) return injected;
  NAL_ADAPTER_HANDLE handle = SimOpenHandle(Handle);
  if (handle == nullptr) return NAL_INVALID_ADAPTER_HANDLE;
  // A zero count is refused rather than treated as an empty read.
  if (Buffer == nullptr || Count == 0) return NAL_INVALID_PARAMETER;
  const SimController *controller = ControllerOf(handle);
  if (!InRange(controller, Offset, Count)) return NAL_EEPROM_BAD_INDEX;
  const SimFault *fault = SimFindFault(FunctionOf(handle), SIM_FAULT_READ_RUN, Offset, Count);
  if (fault != nullptr) return fault->Status;
  // The byte count is computed in size_t, so a large count that passed InRange does not overflow
  // 32 bits.
  memcpy(Buffer, controller->Nvm + Offset, static_cast<size_t>(Count) * 2);
  gSim.NvmWordsRead += Count;
  return NAL_SUCCESS;
}

extern "C" NAL_STATUS NalWriteEeprom16(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT16 Value) {
  CountCall(SIM_OP_NAL_WRITE_EEPROM16);
  NAL_STATUS injected;
  if (SimCallFails(NAL_EEPROM_WRITE_FAILED, &injected)) return injected;
  NAL_ADAPTER_HANDLE handle = SimOpenHandle(Handle);
  if (handle == nullptr) return NAL_INVALID_ADAPTER_HANDLE;
  SimController *controller = ControllerOf(handle);
  if (!InRange(controller, Offset, 1)) return NAL_EEPROM_BAD_INDEX;
  const SimFault *fault = SimFindFault(FunctionOf(handle), SIM_FAULT_WRITE_WORD, Offset, 1);
  if (fault != nullptr) return fault->Status;
  // The old word is kept so that a failed persist restores it, and for a non-staging family the
  // shadow never disagrees with the file.
  UINT16 previous = controller->Nvm[Offset];
  controller->Nvm[Offset] = Value;
  // A staging family only marks Dirty; the file gets the word at the next checksum update.
  if (controller->Family->StagesWrites) {
    controller->Dirty = true;
  } else if (!SimPersistWords(controller, Offset, 1)) {
    controller->Nvm[Offset] = previous;
    return NAL_EEPROM_WRITE_FAILED;
  }
  ++gSim.NvmWordsWritten;
  return NAL_SUCCESS;
}

extern "C" NAL_STATUS NalWriteEepromBuffer(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT32 Count,
                                           const UINT16 *Buffer) {
  CountCall(SIM_OP_NAL_WRITE_EEPROM_BUFFER);
  NAL_STATUS injected;
  if (SimCallFails(NAL_EEPROM_WRITE_FAILED, &injected)) return injected;
  NAL_ADAPTER_HANDLE handle = SimOpenHandle(Handle);
  if (handle == nullptr) return NAL_INVALID_ADAPTER_HANDLE;
  if (Buffer == nullptr || Count == 0) return NAL_INVALID_PARAMETER;
  SimController *controller = ControllerOf(handle);
  // This is checked before the range, so a family without run writes reports NAL_NOT_IMPLEMENTED
  // even for a run that is out of range.
  if (!controller->Family->HasRunWrite) return NAL_NOT_IMPLEMENTED;
  if (!InRange(controller, Offset, Count)) return NAL_EEPROM_BAD_INDEX;
  const SimFunction *function = FunctionOf(handle);
  // The run can meet a fault that fails it whole and one that stops it at a
  // word it covers; the earlier line of the machine file counts.
  const SimFault *whole = SimFindFault(function, SIM_FAULT_WRITE_RUN, Offset, Count);
  const SimFault *stop = SimFindFault(function, SIM_FAULT_WRITE_RUN_STOPS, Offset, Count);
  // The two entries' positions are compared: the whole-run fault wins when there is no stop fault
  // or when it comes first.
  if (whole != nullptr && (stop == nullptr || whole < stop)) return whole->Status;
  // A stopped run stores the words before the fault word, as a whole run would.
  const UINT32 stored = stop != nullptr ? stop->Word - Offset : Count;
  // A failed persist returns NAL_EEPROM_WRITE_FAILED in place of the stop status, and no words are
  // counted.
  if (stored > 0 && !StoreRun(controller, Offset, stored, Buffer)) return NAL_EEPROM_WRITE_FAILED;
  gSim.NvmWordsWritten += stored;
  // The stop status is returned even though the words before the fault word stay written.
  return stop != nullptr ? stop->Status : NAL_SUCCESS;
}

extern "C" NAL_STATUS NalUpdateEepromChecksum(NAL_ADAPTER_HANDLE Handle) {
  CountCall(SIM_OP_NAL_UPDATE_EEPROM_CHECKSUM);
  NAL_STATUS injected;
  if (SimCallFails(NAL_EEPROM_WRITE_FAILED, &injected)) return injected;
  NAL_ADAPTER_HANDLE handle = SimOpenHandle(Handle);
  if (handle == nullptr) return NAL_INVALID_ADAPTER_HANDLE;
  // This fault fires before any word is summed or changed.
  const SimFault *fault = SimFindFault(FunctionOf(handle), SIM_FAULT_CHECKSUM, 0, 0);
  if (fault != nullptr) return fault->Status;
  SimController *controller = ControllerOf(handle);
  // The stand-in's rule: all words, the checksum word included, add up to
  // 0xBABA modulo 0x10000.
  uint16_t sum = 0;
  // The loop adds every word except the checksum word; if they sum to S, the checksum word becomes
  // the target minus S modulo 0x10000, so the full sum reaches the target.
  for (uint32_t i = 0; i < controller->Words; ++i) {
    if (i != SIM_CHECKSUM_WORD) sum = static_cast<uint16_t>(sum + controller->Nvm[i]);
  }
  uint16_t previous = controller->Nvm[SIM_CHECKSUM_WORD];
  controller->Nvm[SIM_CHECKSUM_WORD] = static_cast<uint16_t>(SIM_CHECKSUM_TARGET - sum);
  // A staging family writes its whole shadow, which brings every staged word to the file along
  // with the checksum; other families already persisted each word, so only the checksum word is
  // written.
  bool persisted = controller->Family->StagesWrites
                       ? SimPersistWords(controller, 0, controller->Words)
                       : SimPersistWords(controller, SIM_CHECKSUM_WORD, 1);
  if (!persisted) {
    // On failure only the checksum word is put back; staged words stay in the shadow, and Dirty
    // stays set.
    controller->Nvm[SIM_CHECKSUM_WORD] = previous;
    return NAL_EEPROM_WRITE_FAILED;
  }
  // Dirty is cleared for every family, and only after a successful persist.
  controller->Dirty = false;
  return NAL_SUCCESS;
}

// ---- adapter list --------------------------------------------------------

extern "C" NAL_STATUS CudlScanForAdapters(UINT32 ScanType, BOOLEAN Initialize,
                                          CUDL_ADAPTER_NODE **AdapterListHead) {
  CountCall(SIM_OP_CUDL_SCAN_FOR_ADAPTERS);
  // The machine is loaded on the first scan after a successful NalInitializeOs; until it is
  // loaded, SimCallFails never fails.
  if (gSim.OsUp && !gSim.MachineLoaded) SimLoadMachine();
  NAL_STATUS injected;
  // The call number is taken before the argument checks, so even a rejected scan uses up one
  // number.
  bool fails = SimCallFails(CUDL_ADAPTER_LIST_NOT_GENERATED, &injected);
  if (AdapterListHead == nullptr) return fails ? injected : NAL_INVALID_PARAMETER;
  // Only supported-only scans are accepted, and an injected failure takes precedence over a wrong
  // ScanType.
  if (!fails && ScanType != CUDL_SCAN_SUPPORTED_ONLY) return NAL_INVALID_PARAMETER;
  // The old list is freed before any later failure returns, so from here every failing path leaves
  // *AdapterListHead null.
  FreeNodes(AdapterListHead);
  if (fails) return injected;

  // The qualifying functions, sorted by segment, bus, device and function;
  // an insertion sort keeps the file's order for equal keys.
  uint32_t *order = nullptr;
  uint32_t count = 0;
  if (gSim.FunctionCount > 0) {
    order = static_cast<uint32_t *>(malloc(sizeof(uint32_t) * gSim.FunctionCount));
    // With no functions no buffer is needed, and the empty result is reported after the loops.
    if (order == nullptr) return CUDL_ADAPTER_LIST_NOT_GENERATED;
  }
  for (uint32_t i = 0; i < gSim.FunctionCount; ++i) {
    if (!Supported(&gSim.Functions[i])) continue;
    uint32_t key = SortKey(gSim.Functions[i].Location);
    uint32_t at = count++;
    // Larger keys shift right; because the test is a strict greater-than, equal keys stop the
    // shift: keys 5, 3, 3' end up as 3, 3', 5.
    while (at > 0 && SortKey(gSim.Functions[order[at - 1]].Location) > key) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = i;
  }
  CUDL_ADAPTER_NODE **tail = AdapterListHead;
  for (uint32_t i = 0; i < count; ++i) {
    CUDL_ADAPTER_NODE *node =
        static_cast<CUDL_ADAPTER_NODE *>(calloc(1, sizeof(CUDL_ADAPTER_NODE)));
    if (node == nullptr) {
      FreeNodes(AdapterListHead);
      free(order);
      return CUDL_ADAPTER_LIST_NOT_GENERATED;
    }
    const SimFunction *function = &gSim.Functions[order[i]];
    node->DeviceLocation.Pci.Word = function->Location;
    node->DeviceLocation.Signature = NAL_DEVICE_LOCATION_SIGNATURE;
    FillConfigSpace(function, &node->PciDevice);
    *tail = node;
    tail = &node->Next;
  }
  free(order);
  // When no function is supported, the list stays empty and the scan reports
  // CUDL_ADAPTER_LIST_NOT_GENERATED.
  if (count == 0) return CUDL_ADAPTER_LIST_NOT_GENERATED;
  if (Initialize) {
    for (CUDL_ADAPTER_NODE *node = *AdapterListHead; node != nullptr; node = node->Next) {
      // An open that fails leaves that node's handle null, and the scan still returns success;
      // once the open limit is reached, later nodes stay unopened.
      OpenAt(node, false, 0);
    }
  }
  return NAL_SUCCESS;
}

extern "C" UINT32 CudlCountAdapters(CUDL_ADAPTER_NODE *AdapterListHead) {
  CountCall(SIM_OP_CUDL_COUNT_ADAPTERS);
  UINT32 count = 0;
  // A null list counts as zero nodes.
  for (CUDL_ADAPTER_NODE *node = AdapterListHead; node != nullptr; node = node->Next) ++count;
  return count;
}

extern "C" CUDL_ADAPTER_NODE *CudlGetAdapterByIndex(CUDL_ADAPTER_NODE *AdapterListHead,
                                                    UINT32 Index) {
  CountCall(SIM_OP_CUDL_GET_ADAPTER_BY_INDEX);
  CUDL_ADAPTER_NODE *node = AdapterListHead;
  // An index past the end gives null.
  for (UINT32 i = 0; node != nullptr && i < Index; ++i) node = node->Next;
  return node;
}

extern "C" NAL_STATUS CudlInitializeAdapterByNode(UINT32 InitFlags, CUDL_ADAPTER_NODE *Node) {
  CountCall(SIM_OP_CUDL_INITIALIZE_ADAPTER_BY_NODE);
  // SimCallFails writes injected only on failure, and OpenAt reads it only then.
  NAL_STATUS injected = 0;
  bool fails = SimCallFails(NAL_INITIALIZATION_FAILED, &injected);
  if (Node == nullptr) return fails ? injected : NAL_INVALID_PARAMETER;
  // Any handle the node already held is closed first, so initializing a node again never leaves
  // two handles open for it.
  ReleaseNode(Node);
  NAL_STATUS status = OpenAt(Node, fails, injected);
  // Without a handle, only these two statuses pass through; any other, injected ones included,
  // becomes NAL_INITIALIZATION_FAILED: an init fault with NAL_EEPROM_READ_FAILED reaches the
  // caller as NAL_INITIALIZATION_FAILED.
  if (Node->NalHandle == nullptr) {
    if (status == NAL_PCI_RESOURCES_EXCLUSIVE || status == NAL_AQ_API_VER_NOT_SUPPORTED) {
      return status;
    }
    return NAL_INITIALIZATION_FAILED;
  }
  ReadMacIntoNode(Node, InitFlags);
  // With a handle the status can still be non-zero (the "init-status" fault), and the MAC address
  // has already been read.
  return status;
}

extern "C" NAL_STATUS CudlInitializeAdapter(NAL_DEVICE_LOCATION *Location, PCI_DEVICE *PciDevice,
                                            BOOLEAN Initialize, UINT32 InitFlags,
                                            CUDL_ADAPTER_NODE *Node) {
  (void)Initialize;
  CountCall(SIM_OP_CUDL_INITIALIZE_ADAPTER);
  NAL_STATUS injected = 0;
  bool fails = SimCallFails(NAL_INITIALIZATION_FAILED, &injected);
  // An injected failure wins over a null argument.
  if (Node == nullptr || Location == nullptr || PciDevice == nullptr) {
    return fails ? injected : NAL_INVALID_PARAMETER;
  }
  // memmove lets the caller pass the node's own fields, as CudlGetAdapterLocation and
  // CudlGetAdapterPciDevice return them.
  memmove(&Node->DeviceLocation, Location, sizeof(Node->DeviceLocation));
  memmove(&Node->PciDevice, PciDevice, sizeof(Node->PciDevice));
  ReleaseNode(Node);
  // The handle belongs to the function at the location, whatever image was
  // passed: the SDK identifies the device by reading it there.
  NAL_STATUS status = OpenAt(Node, fails, injected);
  ReadMacIntoNode(Node, InitFlags);
  // Unlike CudlInitializeAdapterByNode, every status passes through unchanged, whether or not a
  // handle was opened.
  return status;
}

extern "C" NAL_ADAPTER_HANDLE CudlGetAdapterHandle(CUDL_ADAPTER_NODE *Node) {
  CountCall(SIM_OP_CUDL_GET_ADAPTER_HANDLE);
  if (Node == nullptr) return nullptr;
  // The handle is filtered through the open set, so only an open handle comes back.
  return SimOpenHandle(Node->NalHandle);
}

extern "C" NAL_DEVICE_LOCATION *CudlGetAdapterLocation(CUDL_ADAPTER_NODE *Node) {
  CountCall(SIM_OP_CUDL_GET_ADAPTER_LOCATION);
  // The pointer is into the node itself and stays valid until the node is freed.
  return Node == nullptr ? nullptr : &Node->DeviceLocation;
}

extern "C" PCI_DEVICE *CudlGetAdapterPciDevice(CUDL_ADAPTER_NODE *Node) {
  CountCall(SIM_OP_CUDL_GET_ADAPTER_PCI_DEVICE);
  return Node == nullptr ? nullptr : &Node->PciDevice;
}

extern "C" UINT32 CudlReleaseAdapter(CUDL_ADAPTER_NODE *Node) {
  CountCall(SIM_OP_CUDL_RELEASE_ADAPTER);
  // 0 means a handle was closed; 1 means a null node or a node with nothing open.
  if (Node == nullptr) return 1;
  return ReleaseNode(Node) ? 0 : 1;
}

extern "C" void CudlFreeAdapterList(CUDL_ADAPTER_NODE **AdapterListHead) {
  CountCall(SIM_OP_CUDL_FREE_ADAPTER_LIST);
  // The statistics are written at every call, whether or not a list was given.
  if (AdapterListHead != nullptr) FreeNodes(AdapterListHead);
  SimWriteStats();
}
