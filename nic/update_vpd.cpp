#include "nic/update_vpd.h"

void UpdateVpd(uint16_t nic, bool dump, bool import, VpdTextFields texts, int32_t controllerType,
               CUDL_ADAPTER_NODE **listHead) {
  (void)nic;
  (void)dump;
  (void)import;
  (void)texts;
  (void)controllerType;
  (void)listHead;
}
