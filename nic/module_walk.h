// The NVM module-chain walk of the E810, E830 and E610.
#ifndef QUILLAR_NIC_MODULE_WALK_H
#define QUILLAR_NIC_MODULE_WALK_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"

// Reads the 12032-word module area that NVM word 64 names (one run read; word
// by word when that fails, with a message) and walks its chain of modules
// (type word, length word, data) for the MAC area module 0x10F and the VPD
// area module 0x2F. Each result, the NVM word of the first data word of the
// first module of its type, is written only when that module is found; the
// caller's value stays otherwise; a first VPD module shorter than the
// record's 97 words gives no VPD area. Once one type is found the walk stops
// after the 50th module in all. No walk when word 64 cannot be read.
void getTLV_ESeries_LAN_Ptr(NAL_ADAPTER_HANDLE handle, uint16_t *macArea, uint16_t *vpdArea);

#endif  // QUILLAR_NIC_MODULE_WALK_H
