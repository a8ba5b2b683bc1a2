// The per-adapter worker: sets up the chosen adapter, runs the import and
// write ("/I") and the dump ("/D") of its VPD record, and releases it.
#ifndef QUILLAR_NIC_UPDATE_VPD_H
#define QUILLAR_NIC_UPDATE_VPD_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"
#include "vpd/vpd_types.h"

// nic: the chosen NIC (1-based list position); dump/import: the options;
// texts: the worker's own copy of main's text fields; controllerType: the
// chosen NIC's ControllerType; listHead: main's adapter list.
void UpdateVpd(uint16_t nic, bool dump, bool import, VpdTextFields texts, int32_t controllerType,
               CUDL_ADAPTER_NODE **listHead);

#endif  // QUILLAR_NIC_UPDATE_VPD_H
