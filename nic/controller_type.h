// Controller type of the chosen NIC and whether its card carries further
// controllers.
#ifndef QUILLAR_NIC_CONTROLLER_TYPE_H
#define QUILLAR_NIC_CONTROLLER_TYPE_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"

// The code by which the worker picks a controller family's NVM layout.
enum ControllerType : int32_t {
  CONTROLLER_UNSUPPORTED = 0,
  CONTROLLER_X540 = 1,
  CONTROLLER_I350 = 2,
  CONTROLLER_X710 = 3,  // X710 and XL710
  CONTROLLER_XXV710 = 4,
  CONTROLLER_X550 = 5,
  CONTROLLER_82599 = 6,  // 82599 and X520-2
  CONTROLLER_I210 = 7,
  CONTROLLER_E810 = 8,
  CONTROLLER_E830 = 9,
  CONTROLLER_E610 = 10,
};

// The controller type of NICn from the SDK's product name; 0 when the list
// is empty, n is outside it, or the name carries no supported designation.
int32_t GetLANControllerName(uint32_t nicNumber, CUDL_ADAPTER_NODE **listHead);

// Whether NICn's subsystem ID marks one of the multi-controller cards; the
// subsystem ID found (0 when NICn is not in the list) goes to *subsystemId.
bool IsMultiControllerCard(uint32_t nicNumber, CUDL_ADAPTER_NODE **listHead,
                           uint32_t *subsystemId);

#endif  // QUILLAR_NIC_CONTROLLER_TYPE_H
