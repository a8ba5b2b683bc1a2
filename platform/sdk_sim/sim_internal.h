// The SDK stand-in's internal state, shared by its source files: the
// simulated machine read from "SimMachine.txt" (PCI functions, controllers
// with their NVM, faults), the open adapter handles and the counters.
// Everything is plain data in one zero-initialised global, so that the state
// exists before any constructor could run (NalInitializeOs runs before the C
// runtime is set up).
#ifndef QUILLAR_PLATFORM_SDK_SIM_SIM_INTERNAL_H
#define QUILLAR_PLATFORM_SDK_SIM_SIM_INTERNAL_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"
#include "platform/sdk_sim/sim_control.h"
#include "platform/sdk_sim/sim_families.h"

#define SIM_MAX_OPEN_ADAPTERS 128u
// What the SDK's open reports internally when 128 adapters are already open.
#define SIM_OPEN_LIMIT_STATUS 0xFFFFFFFFu
#define SIM_CHECKSUM_WORD 0x3Fu
#define SIM_CHECKSUM_TARGET 0xBABAu
// Bits of a location's first word that the stand-in compares (bits 16-23 are
// not part of the location).
#define SIM_LOCATION_MASK 0xFF00FFFFu

// Per-function fault kinds of the machine file.
enum SimFaultKind : uint32_t {
  SIM_FAULT_INIT,
  SIM_FAULT_INIT_STATUS,
  SIM_FAULT_VENDOR_INFO,
  SIM_FAULT_DEVICE_NAME,
  SIM_FAULT_READ_WORD,
  SIM_FAULT_WRITE_WORD,
  SIM_FAULT_READ_RUN,
  SIM_FAULT_WRITE_RUN,
  SIM_FAULT_CHECKSUM,
  SIM_FAULT_WRITE_RUN_STOPS,
};

typedef struct {
  uint32_t Location;  // first location word of the function it applies to
  uint32_t Kind;      // SimFaultKind
  uint32_t Word;      // NVM word of read-word, write-word and write-run-stops
  NAL_STATUS Status;
} SimFault;

typedef struct {
  uint32_t Call;  // 1-based number of the status-returning call
  NAL_STATUS Status;
  bool HasStatus;  // else the operation's default failure
} SimCallFault;

// One controller: the functions that name the same NVM image file.
typedef struct {
  char *ImageFile;
  const SimFamily *Family;  // of the first supported function naming it; null if none
  uint32_t Words;           // NVM size in words (0 without a family)
  uint16_t *Nvm;            // what reads see: the permanent image plus staged words
  bool Dirty;               // staged words not yet committed (StagesWrites families)
  bool FileFull;            // the image file holds at least Words words
} SimController;

typedef struct {
  uint32_t Location;  // Bus | Device << 8 | Function << 13 | Segment << 24
  uint16_t VendorId;
  uint16_t DeviceId;
  uint16_t SubVendorId;
  uint16_t SubDeviceId;
  uint8_t RevisionId;
  uint32_t Controller;      // index into the controllers
  char *NameOverride;       // null when the family's product name applies
  const SimFamily *Family;  // null unless vendor 0x8086 with a simulated device ID
} SimFunction;

// What a NAL_ADAPTER_HANDLE points to. A released handle's record is kept
// (closed) as long as the node it was opened on exists, so that no later open
// of that node gets its address; freeing the node frees its records.
struct NAL_ADAPTER_STRUCTURE {
  uint32_t Function;  // index into the functions
  bool Open;
  const CUDL_ADAPTER_NODE *Node;  // the node it was opened on
  struct NAL_ADAPTER_STRUCTURE *NextCreated;
};

typedef struct {
  bool OsUp;           // between a successful NalInitializeOs and NalExitOs
  bool MachineLoaded;  // the machine file has been read (first scan of the session)

  SimFunction *Functions;
  uint32_t FunctionCount;
  SimController *Controllers;
  uint32_t ControllerCount;
  SimFault *Faults;
  uint32_t FaultCount;
  SimCallFault *CallFaults;
  uint32_t CallFaultCount;
  char *StatsFile;

  NAL_ADAPTER_HANDLE OpenHandles[SIM_MAX_OPEN_ADAPTERS];
  uint32_t OpenCount;
  NAL_ADAPTER_HANDLE CreatedHandles;  // every handle record kept, newest first

  uint32_t Calls[SIM_OP_COUNT];
  uint32_t StatusCalls;
  uint64_t NvmWordsRead;
  uint64_t NvmWordsWritten;
} SimState;

extern SimState gSim;

// Byte helpers that need no runtime (NalInitializeOs and NalExitOs use them).
void SimZeroBytes(void *to, size_t count);

// Reads "SimMachine.txt" of the current directory into gSim and loads the NVM
// images. Without the file the machine is empty. Messages about bad lines go
// to stderr; such lines are skipped.
void SimLoadMachine(void);

// Frees the machine, the handles and the stats file name (no files, no
// printf). Counters are kept.
void SimReleaseMachine(void);

// Writes the counters to the stats file, if the machine names one.
void SimWriteStats(void);

// The function at a location (first match), or null.
SimFunction *SimFindFunction(uint32_t location);

// The first per-function fault of that kind for the function, or null. A kind
// that names a word (read-word, write-word, write-run-stops) matches only a
// call that touches its word, one of the words [first, first + count); the
// other kinds ignore first and count.
const SimFault *SimFindFault(const SimFunction *function, uint32_t kind, uint32_t first,
                             uint32_t count);

// Counts a call of a status-returning operation (once the machine is loaded)
// and tells whether the machine's fault-call lines make it fail; *status is
// then the status to fail with (defaultStatus when the line gives none).
bool SimCallFails(NAL_STATUS defaultStatus, NAL_STATUS *status);

// The open handle's record, or null when the SDK does not hold it open.
NAL_ADAPTER_HANDLE SimOpenHandle(NAL_ADAPTER_HANDLE handle);

// Writes words [first, first + count) of the controller's memory to its image
// file: the whole image when the file is not yet full size. False on an I/O
// failure.
bool SimPersistWords(SimController *controller, uint32_t first, uint32_t count);

#endif  // QUILLAR_PLATFORM_SDK_SIM_SIM_INTERNAL_H
