#include "nic/adapter_list.h"

#include "platform/libc.h"

namespace {

// Lines are read in pieces of at most 99 characters.
const int kLineBufferSize = 100;

// Room for a value one character longer than a field holds, so that an
// over-long value can be told apart and ignored.
const size_t kValueScratchSize = CONFIG_FIELD_SIZE + 1;

// The field a line belongs to: the first keyword that it contains, the
// longer keywords first so that "SUBVENDOR:" is not taken for "VENDOR:".
char *FieldForLine(const char *line, ConfigRecord *record) {
  if (strstr(line, "SUBVENDOR:") != nullptr) return record->SubVendor;
  if (strstr(line, "SUBDEVICE:") != nullptr) return record->SubDevice;
  if (strstr(line, "VENDOR:") != nullptr) return record->Vendor;
  if (strstr(line, "DEVICE:") != nullptr) return record->Device;
  return nullptr;
}

// A field's value as a number, base 16. The result is a signed 32-bit number
// compared with a zero-extended 16-bit ID, so negative values never match.
int32_t FieldValue(const char *field) {
  return static_cast<int32_t>(strtol(field, nullptr, 16));
}

// The NIC that the lookup chose in this run and the subsystem ID it read for
// it: the NIC was chosen because that ID matched, so a later read of the same
// identity that fails must not make its card another shape.
struct ChosenNic {
  const CUDL_ADAPTER_NODE *Node;
  uint16_t SubDeviceId;
};

ChosenNic gChosen = {nullptr, 0};

// The subsystem ID of a NIC whose identity could not be read again: the one
// the lookup read, when the lookup chose this very node of this list; else
// none (0), so that the NIC never passes for the card of the NIC read
// before it.
uint32_t LastKnownSubDeviceId(const CUDL_ADAPTER_NODE *node) {
  if (gChosen.Node != nullptr && gChosen.Node == node) {
    return gChosen.SubDeviceId;
  }
  return 0;
}

}  // namespace

uint32_t CreateNicList(CUDL_ADAPTER_NODE **listHead) {
  // A new list: no NIC of it has been chosen yet.
  memset(&gChosen, 0, sizeof(gChosen));
  if (CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, listHead) != NAL_SUCCESS) {
    return 0;
  }
  return CudlCountAdapters(*listHead);
}

int ReadConfigFile(const char *fileName, ConfigRecord *record) {
  char line[kLineBufferSize];
  memset(line, 0, sizeof(line));
  FILE *file = fopen(fileName, "rt");
  if (file == nullptr) {
    printf("%s file not found!!!\n", fileName);
    return 0;
  }
  while (fgets(line, sizeof(line), file) != nullptr) {
    char *field = FieldForLine(line, record);
    if (field == nullptr) {
      continue;
    }
    // The text before the first colon (at most 31 characters) is not used;
    // the value is the next word after it. A line whose prefix or value does
    // not fit is ignored, so nothing is written beyond the buffers and a
    // mistyped value is never taken in part.
    char prefix[32];
    char value[kValueScratchSize];
    if (sscanf(line, "%31[^:]:%5s", prefix, value) == 2 && strlen(value) < CONFIG_FIELD_SIZE) {
      memcpy(field, value, strlen(value) + 1);
    }
  }
  fclose(file);
  return 1;
}

uint32_t findNICfromQuillarfile(uint32_t *nicNumber, CUDL_ADAPTER_NODE **listHead) {
  // A field whose keyword line is missing stays empty and compares as 0.
  ConfigRecord config;
  memset(&config, 0, sizeof(config));
  memset(&gChosen, 0, sizeof(gChosen));
  if (ReadConfigFile(CONFIG_FILE_NAME, &config) == 0) {
    return 2;
  }
  const uint32_t count = CudlCountAdapters(*listHead);
  for (uint32_t index = 0; index < count; ++index) {
    CUDL_ADAPTER_NODE *node = CudlGetAdapterByIndex(*listHead, index);
    NAL_STATUS status = CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, node);
    if (status != NAL_SUCCESS) {
      printf("findNICfromQuillarfile - CULD Status error : %s.\n",
             NalGetStatusCodeDescription(status));
    }
    NAL_VENDOR_INFO identity;
    memset(&identity, 0, sizeof(identity));
    status = NalGetVendorInformation(CudlGetAdapterHandle(node), &identity);
    if (status != NAL_SUCCESS) {
      printf("findNICfromQuillarfile - NAL Status error : %s.\n",
             NalGetStatusCodeDescription(status));
      continue;
    }
    if (FieldValue(config.Device) == static_cast<int32_t>(identity.DeviceId) &&
        FieldValue(config.SubDevice) == static_cast<int32_t>(identity.SubDeviceId)) {
      *nicNumber = index + 1;
      gChosen.Node = node;
      gChosen.SubDeviceId = identity.SubDeviceId;
      printf("+ Found NIC%d with SVID/SSID %04X/%04X.\n", static_cast<int>(*nicNumber),
             static_cast<unsigned>(identity.SubVendorId),
             static_cast<unsigned>(identity.SubDeviceId));
      return 0;
    }
  }
  return 2;
}

uint32_t GetSubDevIDfromNIC(uint32_t nicNumber, uint32_t *subsystemId,
                            CUDL_ADAPTER_NODE **listHead) {
  const uint32_t count = CudlCountAdapters(*listHead);
  for (uint32_t index = 0; index < count; ++index) {
    CUDL_ADAPTER_NODE *node = CudlGetAdapterByIndex(*listHead, index);
    NAL_STATUS status = CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, node);
    if (status != NAL_SUCCESS) {
      printf("GetSubDevIDfromNIC. Error : %s\n", NalGetStatusCodeDescription(status));
    }
    NAL_VENDOR_INFO identity;
    memset(&identity, 0, sizeof(identity));
    status = NalGetVendorInformation(CudlGetAdapterHandle(node), &identity);
    if (status != NAL_SUCCESS) {
      printf("GetSubDevIDfromNIC. Error : %s\n", NalGetStatusCodeDescription(status));
    }
    if (index + 1 == nicNumber) {
      *subsystemId =
          status == NAL_SUCCESS ? identity.SubDeviceId : LastKnownSubDeviceId(node);
      return 0;
    }
  }
  return 2;
}
