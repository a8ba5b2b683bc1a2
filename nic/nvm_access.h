// Word-by-word NVM access: what the tool falls back to when the SDK's run
// read or run write of a range of NVM words fails.
#ifndef QUILLAR_NIC_NVM_ACCESS_H
#define QUILLAR_NIC_NVM_ACCESS_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"

// Reads `count` words from NVM word `offset` on, one NalReadEeprom16 each,
// into buffer[0..count-1]. Stops at the first failing word with
// "**** Error reading buffer in ReadEEpromBuffer(). \n" and returns that
// word's status; words after it are not read. 0 when every word was read
// (and at once, without any SDK call, for a count of 0).
NAL_STATUS ReadEEpromBuffer(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                            uint16_t *buffer);

// Writes buffer[0..count-1] to NVM words `offset` on, one NalWriteEeprom16
// each. Stops at the first failing word with "**** Error writing buffer. \n"
// and returns its status; that word and the later ones are not tried. Does
// not update the NVM checksum.
NAL_STATUS WriteEEpromBuffer(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                             const uint16_t *buffer);

// WriteEEpromBuffer, telling besides how many words it wrote before it
// stopped (count when every word was written).
NAL_STATUS WriteEEpromWords(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                            const uint16_t *buffer, uint32_t *written);

#endif  // QUILLAR_NIC_NVM_ACCESS_H
