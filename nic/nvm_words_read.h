// The NVM words that a run has read for something other than the VPD record:
// version and ETrack words, the pointer and selector words that locate or
// order the port addresses, the addresses themselves, and the words that
// locate the VPD area. A VPD area or a VPD-enable word that a pointer word
// places over one of them would overwrite data the controller needs, so the
// worker does not use it.
#ifndef QUILLAR_NIC_NVM_WORDS_READ_H
#define QUILLAR_NIC_NVM_WORDS_READ_H

#include <stdint.h>

#include "platform/sdk/nal_sdk.h"

// NalReadEeprom16 and NalReadEepromBuffer that keep in mind which words of
// which adapter were read (whether or not the read succeeded).
NAL_STATUS ReadNvmWord(NAL_ADAPTER_HANDLE handle, uint32_t word, uint16_t *value);
NAL_STATUS ReadNvmWords(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                        uint16_t *buffer);

// Starts a new run: nothing read yet.
void ForgetNvmWordsRead();

// Whether words offset to offset + count - 1 of the adapter's NVM include a
// word read so far. True as well when more ranges were read than can be
// kept, since then it cannot be told.
bool OverlapsNvmWordsRead(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count);

#endif  // QUILLAR_NIC_NVM_WORDS_READ_H
