#include "nic/nvm_words_read.h"

namespace {

// One run reads at most a few dozen such ranges: per controller three
// version words, up to three pointer and selector words, four addresses and
// the word that locates the VPD area.
const uint32_t kMaxRanges = 64;

struct WordRange {
  NAL_ADAPTER_HANDLE Handle;
  uint32_t First;
  uint32_t Count;
};

WordRange gRanges[kMaxRanges];
uint32_t gRangeCount = 0;
bool gOverflow = false;

void Note(NAL_ADAPTER_HANDLE handle, uint32_t first, uint32_t count) {
  if (handle == nullptr || count == 0) {
    return;
  }
  if (gRangeCount == kMaxRanges) {
    gOverflow = true;
    return;
  }
  gRanges[gRangeCount++] = {handle, first, count};
}

}  // namespace

NAL_STATUS ReadNvmWord(NAL_ADAPTER_HANDLE handle, uint32_t word, uint16_t *value) {
  Note(handle, word, 1);
  return NalReadEeprom16(handle, word, value);
}

NAL_STATUS ReadNvmWords(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count,
                        uint16_t *buffer) {
  Note(handle, offset, count);
  return NalReadEepromBuffer(handle, offset, count, buffer);
}

void ForgetNvmWordsRead() {
  gRangeCount = 0;
  gOverflow = false;
}

bool OverlapsNvmWordsRead(NAL_ADAPTER_HANDLE handle, uint32_t offset, uint32_t count) {
  if (gOverflow) {
    return true;
  }
  const uint64_t end = (uint64_t)offset + count;
  for (uint32_t i = 0; i < gRangeCount; i++) {
    const WordRange &range = gRanges[i];
    const uint64_t rangeEnd = (uint64_t)range.First + range.Count;
    if (range.Handle == handle && range.First < end && offset < rangeEnd) {
      return true;
    }
  }
  return false;
}
