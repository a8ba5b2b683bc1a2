// The layout of the chosen NIC's card in the adapter list. The list is
// sorted by PCI segment, bus, device and function, so the ports of one
// controller (the functions of one PCI device) are consecutive entries, and
// a card's further controller is the device right before or after them.
#ifndef QUILLAR_NIC_CARD_TOPOLOGY_H
#define QUILLAR_NIC_CARD_TOPOLOGY_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"

// The most NIC numbers that a card's port list holds.
#define NIC_LIST_MAX 8

// The ports of NICn's controller: the list entries on its PCI segment, bus
// and device. The count is not capped; the list receives at most
// NIC_LIST_MAX numbers. Writes nothing when NICn is not in the list. Always
// returns 0.
uint32_t FindSiblingNics(uint16_t nicNumber, uint16_t *portCount, uint16_t *nicList,
                         CUDL_ADAPTER_NODE **listHead);

// Number of list entries on the given PCI segment, bus and device; records
// the first NIC_LIST_MAX of their NIC numbers.
uint32_t FindNicsOnDevice(uint32_t segment, uint32_t bus, uint32_t device, uint16_t *nicList,
                          CUDL_ADAPTER_NODE **listHead);

// The number of ports of the controller that holds the entry at the 0-based
// `index`: the list entries on its PCI segment, bus and device; 0 outside
// the list.
uint32_t ControllerPortCount(uint32_t index, CUDL_ADAPTER_NODE **listHead);

// The first four NICs of the whole list: count min(n, 4), list 1, 2, ...
uint32_t ListFirstNics(uint16_t *portCount, uint16_t *nicList, CUDL_ADAPTER_NODE **listHead);

// Up to four NICs of the list from the 0-based index `first` on: count
// min(n - first, 4), list first + 1, first + 2, ...
uint32_t ListNicsFrom(uint32_t first, uint16_t *portCount, uint16_t *nicList,
                      CUDL_ADAPTER_NODE **listHead);

// The 0-based index of the first port of the controller that holds the
// entry at `index` (`index` itself when it is outside the list).
uint32_t ControllerFirstIndex(uint32_t index, CUDL_ADAPTER_NODE **listHead);

// The 0-based index of the first entry after the ports of NICn's controller
// that follow NICn: the next controller's first port, or the list size.
uint32_t NextControllerIndex(uint16_t nicNumber, CUDL_ADAPTER_NODE **listHead);

// Whether the entry at the 0-based `index` is a port of the controller that
// directly follows NICn's own ports in the list.
bool IsPortOfNextController(uint16_t nicNumber, uint32_t index, CUDL_ADAPTER_NODE **listHead);

// Whether the entries at two 0-based indexes sit on one PCI segment. A card
// never spans two segments, so entries on two are two cards.
bool OnOneSegment(uint32_t a, uint32_t b, CUDL_ADAPTER_NODE **listHead);

// Whether the entry at the 0-based `other` sits where only a further
// controller of the chosen entry's card can sit: on the chosen entry's PCI
// segment and bus, or, when it comes before the chosen entry's ports, on the
// bus right below. A card with two controllers carries a PCIe switch, and bus
// numbers are given depth first: the card takes buses N to N + 3, with its
// controllers on N + 2 and N + 3, so the bus below a controller's is the
// card's own or its switch's. The bus above is the card's only when the
// chosen entry is the card's first controller: after its last controller
// comes the next slot's card, on N + 4. Place alone cannot tell those apart.
bool OnCardBuses(uint32_t chosen, uint32_t other, bool before, CUDL_ADAPTER_NODE **listHead);

#endif  // QUILLAR_NIC_CARD_TOPOLOGY_H
