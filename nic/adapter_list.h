// The adapter list and the choice of the one adapter that the configuration
// file names.
#ifndef QUILLAR_NIC_ADAPTER_LIST_H
#define QUILLAR_NIC_ADAPTER_LIST_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"

// The configuration file, in the shell's current directory.
#define CONFIG_FILE_NAME "Quillar.cfg"

// One hexadecimal value of at most 4 characters and its terminating zero.
#define CONFIG_FIELD_SIZE 5

// The four values of the configuration file. Only DEVICE and SUBDEVICE
// choose the adapter.
typedef struct {
  char Vendor[CONFIG_FIELD_SIZE];
  char Device[CONFIG_FIELD_SIZE];
  char SubVendor[CONFIG_FIELD_SIZE];
  char SubDevice[CONFIG_FIELD_SIZE];
} ConfigRecord;

// Has the SDK list every supported PCI function; returns the count (0 when
// the scan failed).
uint32_t CreateNicList(CUDL_ADAPTER_NODE **listHead);

// Reads the named configuration file into the record; 1 when the file was
// opened, 0 (after a message) when it could not be. Fields whose keyword
// line is missing keep what they held.
int ReadConfigFile(const char *fileName, ConfigRecord *record);

// Chooses the first NIC whose device ID and subsystem ID equal the
// configuration file's DEVICE and SUBDEVICE; 0 with *nicNumber set, or 2.
uint32_t findNICfromQuillarfile(uint32_t *nicNumber, CUDL_ADAPTER_NODE **listHead);

// NICn's subsystem ID; 0 when NICn exists, 2 when it does not (the ID is
// then left as it was). When NICn's identity cannot be read it reports the
// subsystem ID that the lookup read, if the lookup chose NICn, and else 0.
uint32_t GetSubDevIDfromNIC(uint32_t nicNumber, uint32_t *subsystemId,
                            CUDL_ADAPTER_NODE **listHead);

#endif  // QUILLAR_NIC_ADAPTER_LIST_H
