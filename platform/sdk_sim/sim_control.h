// What host tests, fuzz harnesses and the benchmark need of the SDK stand-in
// beyond the SDK API of platform/sdk/nal_sdk.h: the counters that the machine
// file's "stats" line also writes out, and files held in memory. Counters
// start at 0 with NalInitializeOs and stay readable after NalExitOs.
#ifndef QUILLAR_PLATFORM_SDK_SIM_SIM_CONTROL_H
#define QUILLAR_PLATFORM_SDK_SIM_SIM_CONTROL_H

#include <stddef.h>
#include <stdint.h>

// One entry per operation of nal_sdk.h.
typedef enum {
  SIM_OP_NAL_INITIALIZE_OS,
  SIM_OP_NAL_EXIT_OS,
  SIM_OP_NAL_GET_STATUS_CODE_DESCRIPTION,
  SIM_OP_NAL_GET_VENDOR_INFORMATION,
  SIM_OP_NAL_GET_DEVICE_NAME,
  SIM_OP_NAL_READ_EEPROM16,
  SIM_OP_NAL_READ_EEPROM_BUFFER,
  SIM_OP_NAL_WRITE_EEPROM16,
  SIM_OP_NAL_WRITE_EEPROM_BUFFER,
  SIM_OP_NAL_UPDATE_EEPROM_CHECKSUM,
  SIM_OP_CUDL_SCAN_FOR_ADAPTERS,
  SIM_OP_CUDL_COUNT_ADAPTERS,
  SIM_OP_CUDL_GET_ADAPTER_BY_INDEX,
  SIM_OP_CUDL_INITIALIZE_ADAPTER_BY_NODE,
  SIM_OP_CUDL_INITIALIZE_ADAPTER,
  SIM_OP_CUDL_GET_ADAPTER_HANDLE,
  SIM_OP_CUDL_GET_ADAPTER_LOCATION,
  SIM_OP_CUDL_GET_ADAPTER_PCI_DEVICE,
  SIM_OP_CUDL_RELEASE_ADAPTER,
  SIM_OP_CUDL_FREE_ADAPTER_LIST,
  SIM_OP_COUNT
} SimOperation;

// The operation's SDK name ("NalReadEeprom16", ...); null outside the enum.
const char *SimOperationName(SimOperation operation);

// Calls of the operation since NalInitializeOs (failed calls included).
uint32_t SimCallCount(SimOperation operation);

// Status-returning calls counted for the machine file's "fault-call" lines
// (from the session's first CudlScanForAdapters on): a run's total tells a
// single-fault sweep how many calls there are to fail.
uint32_t SimStatusCallCount(void);

// NVM words delivered by successful reads / stored by successful writes (word
// and run operations; the checksum word set by a checksum update not counted).
uint64_t SimNvmWordsRead(void);
uint64_t SimNvmWordsWritten(void);

// Adapters that the SDK holds open now.
uint32_t SimOpenAdapterCount(void);

// Handle records that the stand-in keeps now: the open handles, and the
// released ones whose node still exists (freeing a node frees its records).
uint32_t SimHandleRecordCount(void);

// Files held in memory, for host tests and fuzz harnesses that run many
// sessions. While a list is set, the stand-in reads "SimMachine.txt" and the
// NVM image files from it instead of the current directory; a name that is
// not in the list reads as a missing file. NVM writes and the stats file
// still go to the file system. The list and its bytes must stay valid while
// set; the setting outlives sessions, and a null list returns to the files.
typedef struct {
  const char *Name;
  const uint8_t *Bytes;
  size_t Size;
} SimMemoryFile;
void SimUseMemoryFiles(const SimMemoryFile *files, uint32_t count);

#endif  // QUILLAR_PLATFORM_SDK_SIM_SIM_CONTROL_H
