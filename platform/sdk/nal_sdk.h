// The adapter SDK as the tool calls it: the NAL adapter layer (OS layer, NVM
// word access, vendor information, device names, status texts) and the CUDL
// adapter-list library. The tool sees nothing else of the SDK; any library
// that provides these declarations can be linked in place of the stand-in in
// platform/sdk_sim/.
#ifndef QUILLAR_PLATFORM_SDK_NAL_SDK_H
#define QUILLAR_PLATFORM_SDK_NAL_SDK_H

#include <stdint.h>

#include "platform/firmware/efi.h"

typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int32_t INT32;
typedef char CHAR8;

// 0 is success; every other value is a failure.
typedef uint32_t NAL_STATUS;

#define NAL_SUCCESS 0u
#define NAL_INVALID_PARAMETER 1u
#define NAL_NOT_ENOUGH_SPACE 0xC86A0002u
#define NAL_NOT_IMPLEMENTED 0xC86A0003u
#define NAL_AQ_COMMAND_FAILED 0xC86A0A02u
#define NAL_AQ_API_VER_NOT_SUPPORTED 0xC86A0A05u
#define NAL_INVALID_ADAPTER_HANDLE 0xC86A2001u
#define NAL_EEPROM_BAD_INDEX 0xC86A200Au
#define NAL_EEPROM_WRITE_FAILED 0xC86A200Cu
#define NAL_DEVICE_NOT_SUPPORTED 0xC86A201Fu
#define NAL_EEPROM_READ_FAILED 0xC86A2029u
#define NAL_EEPROM_RO_WORD_WRITE_FAILED 0xC86A203Eu
#define NAL_FIRMWARE_CHECKSUM_FAILED 0xC86A2043u
#define NAL_OS_INIT_FAILED 0xC86A8001u
#define NAL_PCI_RESOURCES_EXCLUSIVE 0xC86A8027u
#define NAL_INITIALIZATION_FAILED 0xC86B6009u
#define CUDL_ADAPTER_LIST_NOT_GENERATED 0xC86B7016u

// The opaque handle of an adapter that the SDK holds open.
typedef struct NAL_ADAPTER_STRUCTURE *NAL_ADAPTER_HANDLE;

// Open flags: bit 29 alone, which also has the SDK read the adapter's MAC
// address into the node.
#define CUDL_INIT_FLAGS_READ_MAC 0x20000000u

// Scan type that lists every PCI function that an SDK device module supports.
#define CUDL_SCAN_SUPPORTED_ONLY 3u

// A PCI location. The first 32-bit word holds Bus (bits 0-7), Device (bits
// 8-12), Function (bits 13-15) and Segment (bits 24-31); the second word is
// 0xA55A5AA5 in every location that the scan produces; the last eight bytes
// belong to the SDK.
typedef struct {
  union {
    struct {
      UINT32 Bus : 8;
      UINT32 Device : 5;
      UINT32 Function : 3;
      UINT32 Reserved : 8;
      UINT32 Segment : 8;
    } Fields;
    UINT32 Word;
  } Pci;
  UINT32 Signature;
  UINT32 SdkReserved[2];
} NAL_DEVICE_LOCATION;

#define NAL_DEVICE_LOCATION_SIGNATURE 0xA55A5AA5u

static_assert(sizeof(NAL_DEVICE_LOCATION) == 16, "NAL_DEVICE_LOCATION is 16 bytes");

// The PCI identity of an opened adapter.
typedef struct {
  UINT16 VendorId;
  UINT16 DeviceId;
  UINT16 SubVendorId;
  UINT16 SubDeviceId;
  UINT8 RevisionId;
} NAL_VENDOR_INFO;

// The 256-byte image of a function's PCI configuration space.
typedef union {
  struct {
    UINT16 VendorId;
    UINT16 DeviceId;
    UINT16 Command;
    UINT16 Status;
    UINT8 RevisionId;
    UINT8 ClassCode[3];
    UINT8 CacheLineSize;
    UINT8 LatencyTimer;
    UINT8 HeaderType;
    UINT8 Bist;
    UINT32 BaseAddress[6];
    UINT32 CardbusCisPointer;
    UINT16 SubVendorId;
    UINT16 SubDeviceId;
  } Header;
  UINT8 Bytes[256];
} PCI_DEVICE;

static_assert(sizeof(PCI_DEVICE) == 256, "PCI_DEVICE is 256 bytes");

// One node of the adapter list, one per PCI function. The SDK allocates, owns
// and frees the nodes; the tool reads them only through the Cudl operations.
typedef struct CUDL_ADAPTER_NODE {
  NAL_ADAPTER_HANDLE NalHandle;
  NAL_DEVICE_LOCATION DeviceLocation;
  PCI_DEVICE PciDevice;
  UINT8 MacAddress[6];
  struct CUDL_ADAPTER_NODE *Next;
  void *SdkPrivate;
} CUDL_ADAPTER_NODE;

#ifdef __cplusplus
extern "C" {
#endif

// OS layer.
NAL_STATUS NalInitializeOs(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
NAL_STATUS NalExitOs(void);

// The SDK's constant text for a status; null for a code it does not hold.
const CHAR8 *NalGetStatusCodeDescription(NAL_STATUS Status);

// Adapter identity and names.
NAL_STATUS NalGetVendorInformation(NAL_ADAPTER_HANDLE Handle, NAL_VENDOR_INFO *VendorInfo);
NAL_STATUS NalGetDeviceName(NAL_DEVICE_LOCATION *Location, CHAR8 *Name, UINT32 *Size);

// NVM word access. Offsets are word offsets; buffers hold words in the
// machine's (little-endian) byte order.
NAL_STATUS NalReadEeprom16(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT16 *Value);
NAL_STATUS NalReadEepromBuffer(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT32 Count,
                               UINT16 *Buffer);
NAL_STATUS NalWriteEeprom16(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT16 Value);
NAL_STATUS NalWriteEepromBuffer(NAL_ADAPTER_HANDLE Handle, UINT32 Offset, UINT32 Count,
                                const UINT16 *Buffer);
NAL_STATUS NalUpdateEepromChecksum(NAL_ADAPTER_HANDLE Handle);

// Adapter list.
NAL_STATUS CudlScanForAdapters(UINT32 ScanType, BOOLEAN Initialize,
                               CUDL_ADAPTER_NODE **AdapterListHead);
UINT32 CudlCountAdapters(CUDL_ADAPTER_NODE *AdapterListHead);
CUDL_ADAPTER_NODE *CudlGetAdapterByIndex(CUDL_ADAPTER_NODE *AdapterListHead, UINT32 Index);
NAL_STATUS CudlInitializeAdapterByNode(UINT32 InitFlags, CUDL_ADAPTER_NODE *Node);
NAL_STATUS CudlInitializeAdapter(NAL_DEVICE_LOCATION *Location, PCI_DEVICE *PciDevice,
                                 BOOLEAN Initialize, UINT32 InitFlags, CUDL_ADAPTER_NODE *Node);
NAL_ADAPTER_HANDLE CudlGetAdapterHandle(CUDL_ADAPTER_NODE *Node);
NAL_DEVICE_LOCATION *CudlGetAdapterLocation(CUDL_ADAPTER_NODE *Node);
PCI_DEVICE *CudlGetAdapterPciDevice(CUDL_ADAPTER_NODE *Node);
UINT32 CudlReleaseAdapter(CUDL_ADAPTER_NODE *Node);
void CudlFreeAdapterList(CUDL_ADAPTER_NODE **AdapterListHead);

#ifdef __cplusplus
}
#endif

#endif  // QUILLAR_PLATFORM_SDK_NAL_SDK_H
