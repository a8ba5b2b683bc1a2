// What host tests and the benchmark need of the SDK stand-in beyond the SDK
// API of platform/sdk/nal_sdk.h: the counters that the machine file's
// "stats" line also writes out. Counters start at 0 with NalInitializeOs and
// stay readable after NalExitOs.
#ifndef QUILLAR_PLATFORM_SDK_SIM_SIM_CONTROL_H
#define QUILLAR_PLATFORM_SDK_SIM_SIM_CONTROL_H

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

#endif  // QUILLAR_PLATFORM_SDK_SIM_SIM_CONTROL_H
