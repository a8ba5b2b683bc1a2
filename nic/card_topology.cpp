/*
 * Answers where an adapter-list entry sits among its controller's ports and the neighbouring
 * controller, from nothing but each entry's PCI location. Helpers read locations by 0-based index
 * through LocationAt and compare them with OnOneDevice; NIC numbers are 1-based, hence the n - 1
 * and index + 1 conversions, and no state survives a call.
 */
#include "nic/card_topology.h"

#include "platform/libc.h"

namespace {

// A card's record describes at most four ports.
const uint32_t kListedNics = 4;

// The location of the entry at a 0-based index; null outside the list.
const NAL_DEVICE_LOCATION *LocationAt(uint32_t index, CUDL_ADAPTER_NODE **listHead) {
  return CudlGetAdapterLocation(CudlGetAdapterByIndex(*listHead, index));
}

// Two entries are ports of one controller when they share PCI segment, bus
// and device: equal bus and device numbers on two segments are two cards.
bool OnOneDevice(const NAL_DEVICE_LOCATION *a, const NAL_DEVICE_LOCATION *b) {
  return a != nullptr && b != nullptr && a->Pci.Fields.Segment == b->Pci.Fields.Segment &&
         a->Pci.Fields.Bus == b->Pci.Fields.Bus && a->Pci.Fields.Device == b->Pci.Fields.Device;
}

}  // namespace

uint32_t FindSiblingNics(uint16_t nicNumber, uint16_t *portCount, uint16_t *nicList,
                         CUDL_ADAPTER_NODE **listHead) {
  // NIC numbers start at 1; for 0 the index nicNumber - 1u would wrap to the largest unsigned
  // value.
  if (nicNumber == 0) {
    return 0;
  }
  const NAL_DEVICE_LOCATION *location = LocationAt(nicNumber - 1u, listHead);
  if (location == nullptr) {
    return 0;
  }
  const uint32_t matches = FindNicsOnDevice(location->Pci.Fields.Segment, location->Pci.Fields.Bus,
                                            location->Pci.Fields.Device, nicList, listHead);
  *portCount = static_cast<uint16_t>(matches);
  return 0;
}

uint32_t FindNicsOnDevice(uint32_t segment, uint32_t bus, uint32_t device, uint16_t *nicList,
                          CUDL_ADAPTER_NODE **listHead) {
  NAL_DEVICE_LOCATION wanted;
  memset(&wanted, 0, sizeof(wanted));
  wanted.Pci.Fields.Segment = segment;
  wanted.Pci.Fields.Bus = bus;
  wanted.Pci.Fields.Device = device;
  const uint32_t count = CudlCountAdapters(*listHead);
  uint32_t matches = 0;
  for (uint32_t index = 0; index < count; ++index) {
    if (!OnOneDevice(LocationAt(index, listHead), &wanted)) {
      continue;
    }
    // Counting goes on past the cap: with 10 functions on one device, nicList gets the NICs of the
    // first 8 and the result is 10.
    if (matches < NIC_LIST_MAX) {
      nicList[matches] = static_cast<uint16_t>(index + 1);
    }
    ++matches;
  }
  return matches;
}

uint32_t ControllerPortCount(uint32_t index, CUDL_ADAPTER_NODE **listHead) {
  uint16_t ports = 0;
  uint16_t nics[NIC_LIST_MAX];
  FindSiblingNics(static_cast<uint16_t>(index + 1), &ports, nics, listHead);
  return ports;
}

uint32_t ListFirstNics(uint16_t *portCount, uint16_t *nicList, CUDL_ADAPTER_NODE **listHead) {
  return ListNicsFrom(0, portCount, nicList, listHead);
}

uint32_t ListNicsFrom(uint32_t first, uint16_t *portCount, uint16_t *nicList,
                      CUDL_ADAPTER_NODE **listHead) {
  const uint32_t count = CudlCountAdapters(*listHead);
  // For example, 6 entries from first 4 list NICs 5 and 6; a first at or past the end lists none
  // instead of wrapping.
  const uint32_t left = count > first ? count - first : 0;
  const uint32_t listed = left < kListedNics ? left : kListedNics;
  for (uint32_t i = 0; i < listed; ++i) {
    nicList[i] = static_cast<uint16_t>(first + i + 1);
  }
  *portCount = static_cast<uint16_t>(listed);
  return 0;
}

uint32_t ControllerFirstIndex(uint32_t index, CUDL_ADAPTER_NODE **listHead) {
  const NAL_DEVICE_LOCATION *location = LocationAt(index, listHead);
  // With one controller's ports at indexes 2, 3 and 4, starting at 4 steps back to 2; the walk
  // never goes below index 0.
  while (index > 0 && OnOneDevice(LocationAt(index - 1, listHead), location)) {
    --index;
  }
  return index;
}

uint32_t NextControllerIndex(uint16_t nicNumber, CUDL_ADAPTER_NODE **listHead) {
  const uint32_t count = CudlCountAdapters(*listHead);
  if (nicNumber == 0 || nicNumber > count) {
    return count;
  }
  const NAL_DEVICE_LOCATION *own = LocationAt(nicNumber - 1u, listHead);
  // nicNumber is also the 0-based index of the entry after NICn, so the walk starts there: with
  // ports at indexes 1 to 3 and NIC3 chosen, index 3 matches and 4 is returned.
  uint32_t index = nicNumber;
  while (index < count && OnOneDevice(LocationAt(index, listHead), own)) {
    ++index;
  }
  return index;
}

bool IsPortOfNextController(uint16_t nicNumber, uint32_t index, CUDL_ADAPTER_NODE **listHead) {
  const uint32_t next = NextControllerIndex(nicNumber, listHead);
  // When NICn's ports end the list, next is the list size, its location is null and no index
  // qualifies.
  return index >= next && OnOneDevice(LocationAt(index, listHead), LocationAt(next, listHead));
}

bool OnOneSegment(uint32_t a, uint32_t b, CUDL_ADAPTER_NODE **listHead) {
  const NAL_DEVICE_LOCATION *first = LocationAt(a, listHead);
  const NAL_DEVICE_LOCATION *second = LocationAt(b, listHead);
  return first != nullptr && second != nullptr &&
         first->Pci.Fields.Segment == second->Pci.Fields.Segment;
}

bool OnCardBuses(uint32_t chosen, uint32_t other, bool before, CUDL_ADAPTER_NODE **listHead) {
  // This also returns false when either index is outside the list, so the locations read below are
  // never null.
  if (!OnOneSegment(chosen, other, listHead)) {
    return false;
  }
  const NAL_DEVICE_LOCATION *own = LocationAt(chosen, listHead);
  const NAL_DEVICE_LOCATION *further = LocationAt(other, listHead);
  const uint32_t ownBus = own->Pci.Fields.Bus;
  const uint32_t furtherBus = further->Pci.Fields.Bus;
  // With the chosen entry on bus 5, an entry on bus 5 qualifies, one on bus 4 only when before is
  // set, and one on bus 6 never.
  return furtherBus == ownBus || (before && furtherBus + 1 == ownBus);
}
