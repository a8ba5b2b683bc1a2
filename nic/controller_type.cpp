#include "nic/controller_type.h"

#include "nic/adapter_list.h"
#include "nic/card_table.h"
#include "nic/family_table.h"
#include "platform/libc.h"

namespace {

// The name buffer holds 49 characters and a zero; the SDK is told 49 so that
// a name comes back with at most 48 characters.
const size_t kNameBufferSize = 50;
const uint32_t kNameSizeGiven = 49;

// The node of NICn, or null when n is outside the list.
CUDL_ADAPTER_NODE *NodeOfNic(uint32_t nicNumber, CUDL_ADAPTER_NODE **listHead) {
  const uint32_t count = CudlCountAdapters(*listHead);
  if (nicNumber == 0 || nicNumber > count) {
    return nullptr;
  }
  return CudlGetAdapterByIndex(*listHead, nicNumber - 1);
}

}  // namespace

int32_t GetLANControllerName(uint32_t nicNumber, CUDL_ADAPTER_NODE **listHead) {
  char name[kNameBufferSize];
  memset(name, 0, sizeof(name));
  uint32_t size = kNameSizeGiven;
  CUDL_ADAPTER_NODE *node = NodeOfNic(nicNumber, listHead);
  if (node == nullptr) {
    return CONTROLLER_UNSUPPORTED;
  }
  const NAL_STATUS status = NalGetDeviceName(CudlGetAdapterLocation(node), name, &size);
  if (status != NAL_SUCCESS) {
    printf("GetLANControllerName. Error : %s\n", NalGetStatusCodeDescription(status));
  }
  // Whatever the SDK left, the buffer ends with a zero byte.
  name[kNameBufferSize - 1] = '\0';
  return ControllerTypeForName(name);
}

bool IsMultiControllerCard(uint32_t nicNumber, CUDL_ADAPTER_NODE **listHead,
                           uint32_t *subsystemId) {
  uint32_t found = 0;
  GetSubDevIDfromNIC(nicNumber, &found, listHead);
  *subsystemId = found;
  return IsMultiControllerId(found);
}
