// One row per card that the worker treats apart, by PCI subsystem ID: the
// multi-controller cards, and the cards whose record describes a set number
// of ports. A new card is one row here.
#ifndef QUILLAR_NIC_CARD_TABLE_H
#define QUILLAR_NIC_CARD_TABLE_H

#include <stdint.h>

#include "nic/family_table.h"

// Where the record of a multi-controller card takes its further ports from.
enum FurtherPortsKind : uint8_t {
  PORTS_NEXT_CONTROLLER = 0,      // the controller right after the chosen NIC's ports
  PORTS_PREVIOUS_CONTROLLER = 1,  // the controller right before them
  PORTS_FROM_FILE = 2,            // the V2 to V5 addresses of the information file
};

struct CardRow {
  uint32_t SubsystemId;
  // One of the multi-controller cards, whatever its controller type.
  bool MultiController = false;
  // The controller type that the entries below apply to; CONTROLLER_UNSUPPORTED
  // (0): every type. Another type on the card gets the plain card's entries.
  int32_t ControllerType = 0;
  // The number of ports the record describes (0: the ports found), and a
  // reader that takes the family's place for them (null: the family's).
  uint16_t LanCount = 0;
  MacReader ReadMacs = nullptr;
  // Multi-controller cards: where the further ports come from, and a reader
  // of the further controller's own NVM that takes the family's place
  // (null: the family's).
  FurtherPortsKind Ports = PORTS_NEXT_CONTROLLER;
  FurtherPortsReader ReadFurtherPorts = nullptr;
  // A second controller with an NVM, a VPD area and a record of its own.
  bool SecondController = false;
};

// The row of the card with this subsystem ID and controller type: a plain
// card's row (no entry set) when the table holds none for them.
const CardRow *CardFor(uint32_t subsystemId, int32_t controllerType);

// Whether the subsystem ID marks one of the multi-controller cards.
bool IsMultiControllerId(uint32_t subsystemId);

#endif  // QUILLAR_NIC_CARD_TABLE_H
