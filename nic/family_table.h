// One row per controller family: the designation by which the SDK's product
// name names it, its ControllerType, how the import reads its EEPROM version
// text and port addresses, where its VPD area lies, its VPD-enable bit and
// what its NVM does with a written word. A new family is one row here (and
// its MAC reader in nic/mac_readers, when none of them fits); the NVM word
// numbers behind the readers stand in nic/family_layout.h.
#ifndef QUILLAR_NIC_FAMILY_TABLE_H
#define QUILLAR_NIC_FAMILY_TABLE_H

#include <stdint.h>

#include "nic/eeprom_version.h"
#include "nic/mac_readers.h"
#include "platform/sdk/nal_sdk.h"
#include "vpd/vpd_types.h"

// How a family's VPD area is found.
enum VpdAreaKind : uint8_t {
  VPD_AREA_FIXED_WORD = 0,    // at the row's first VPD area, always
  VPD_AREA_POINTER_WORD = 1,  // at the word offset that the row's pointer word holds
  VPD_AREA_MODULE_CHAIN = 2,  // in the VPD module of the NVM's module chain
};

// How a family marks its PCI VPD capability as enabled in the NVM.
enum VpdEnableKind : uint8_t {
  VPD_ENABLE_NONE = 0,           // the family has no such bit
  VPD_ENABLE_FIXED_WORD = 1,     // a bit of a fixed word
  VPD_ENABLE_WORD_FROM_CAP = 2,  // a bit of the word GetVpdPciCapWord names
};

// What a family's NVM does with a written word before the checksum update.
enum NvmWriteKind : uint8_t {
  NVM_WRITES_STAGED = 0,   // kept in shadow RAM; the checksum update commits them
  NVM_WRITES_THROUGH = 1,  // in the NVM at once; the update only sets the checksum
};

// Reads the first controller's port addresses into the list from slot 1;
// macArea is the module chain's MAC area (used by the E-series only). The
// result tells the slots it was to fill and those it could not read.
typedef MacReadResult (*MacReader)(NAL_ADAPTER_HANDLE handle, uint16_t macArea, uint16_t lanCount,
                          MacAddressList *macs);

// Reads up to `ports` ports of a multi-controller card's further controller
// into the list from the slot `start` on (the one after the chosen
// controller's own ports): through the further controller's handle (null
// when it could not be opened) or the chosen NIC's own; the version text is
// replaced where the family's reader makes one. The result as for MacReader,
// and whether that version text lacks a word.
typedef MacReadResult (*FurtherPortsReader)(NAL_ADAPTER_HANDLE own, NAL_ADAPTER_HANDLE further,
                                            uint16_t ports, MacSlotStart start,
                                            EepromVersionText *version, MacAddressList *macs);

struct ControllerFamily {
  // The product name is tested for the designations in the order of the rows;
  // the first one found gives the type. A family with a second designation
  // has a further row that holds only the designation and the type.
  const char *Designation;
  int32_t ControllerType;
  const VersionSource *Version = nullptr;
  MacReader ReadMacs = nullptr;
  // The VPD area: the kind, the value the worker starts from (a fixed word
  // offset, the fallback that the pointer word replaces, or 0 until the
  // module chain is walked), and the pointer word.
  VpdAreaKind AreaKind = VPD_AREA_FIXED_WORD;
  uint32_t FirstVpdArea = 0;
  uint16_t VpdPointerWord = 0;
  VpdEnableKind EnableKind = VPD_ENABLE_NONE;
  uint16_t EnableWord = 0;  // VPD_ENABLE_FIXED_WORD only
  uint16_t EnableBit = 0;   // bit number, 0 = least significant
  NvmWriteKind Writes = NVM_WRITES_STAGED;
  // Multi-controller cards: how the further controller's ports are read
  // (null: the family has no such step); whether that reader takes them from
  // the chosen NIC's own NVM rather than the further controller's; whether it
  // makes the record's version text anew; and whether the new port total is
  // then shown.
  FurtherPortsReader ReadFurtherPorts = nullptr;
  bool FurtherPortsFromOwnNvm = false;
  bool FurtherPortsMakeVersion = false;
  bool ShowsPortTotal = false;
};

// The row of a supported controller type; null for 0 or an unknown code.
const ControllerFamily *FamilyFor(int32_t controllerType);

// The type of the first designation, in the order of the rows, that the
// product name contains (case-sensitive); 0 when it contains none.
int32_t ControllerTypeForName(const char *name);

#endif  // QUILLAR_NIC_FAMILY_TABLE_H
