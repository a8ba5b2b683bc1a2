// Reads the VPD information file line by line. A line is what one fgets
// into an 80-byte buffer returns, so a longer line comes in pieces of at
// most 79 bytes and each piece counts as a line. A piece may hold zero bytes
// read from the file; the text of a piece ends at its first zero byte.
#include "vpd/vpd_import.h"

#include "platform/libc.h"
#include "vpd/vpd_layout.h"

namespace {

constexpr int32_t kLineBufferSize = 80;
const char kValueMarker[] = "String: ";
constexpr int32_t kValueMarkerLength = 8;

// Stores the value of one tag line into the reader's target; tagIndex is
// the position of the line's tag in the reader's tag list.
typedef void (*TagRule)(int32_t tagIndex, const char *value, int32_t length, void *target);

// Opens the file, runs every piece through the identifier test and the
// first of the reader's tags that it holds, and closes the file.
bool ReadTaggedLines(const char *fileName, const char *const *tags, int32_t tagCount, TagRule rule,
                     void *target) {
  FILE *file = fopen(fileName, "r");
  if (file == nullptr) {
    printf("Error reading file %s.\n", fileName);
    return false;
  }

  bool found = false;
  char line[kLineBufferSize];
  while (fgets(line, sizeof(line), file) != nullptr) {
    line[kLineBufferSize - 1] = 0;  // fgets ends it, but keep it certain
    if (strstr(line, VPD_ID_STRING) != nullptr) {
      found = true;
    }
    for (int32_t i = 0; i < tagCount; ++i) {
      const char *tag = strstr(line, tags[i]);
      if (tag == nullptr) {
        continue;
      }
      // The first tag in the reader's order decides the line.
      const char *marker = strstr(tag, kValueMarker);
      if (marker != nullptr) {
        const char *value = marker + kValueMarkerLength;
        rule(i, value, (int32_t)strlen(value), target);
      }
      break;
    }
  }
  fclose(file);

  if (!found) {
    printf("%s is not a correct VPD file.\n", fileName);
  }
  return found;
}

// ---- Texts ----------------------------------------------------------------

enum { TAG_PN, TAG_V1, TAG_SN, TEXT_TAG_COUNT };
const char *const kTextTags[TEXT_TAG_COUNT] = {"Tag: PN", "Tag: V1", "Tag: SN"};

// Part number: the line end's LF and a CR before it turn into spaces; at
// most 31 characters, then a zero byte.
void TakePartNumber(const char *value, int32_t length, VpdTextFields *texts) {
  char text[kLineBufferSize];
  if (length > kLineBufferSize - 1) {
    length = kLineBufferSize - 1;
  }
  memcpy(text, value, (size_t)length);
  if (length >= 1 && text[length - 1] == '\n') {
    text[length - 1] = ' ';
  }
  if (length >= 2 && text[length - 2] == '\r') {
    text[length - 2] = ' ';
  }
  int32_t kept = length < VPD_PART_NUMBER_SIZE - 1 ? length : VPD_PART_NUMBER_SIZE - 1;
  memset(texts->PartNumber, 0, sizeof(texts->PartNumber));
  memcpy(texts->PartNumber, text, (size_t)kept);
}

// The value's length without its line end: the LF and a CR right before it.
int32_t WithoutLineEnd(const char *value, int32_t length) {
  if (length >= 1 && value[length - 1] == '\n') {
    --length;
    if (length >= 1 && value[length - 1] == '\r') {
      --length;
    }
  }
  return length;
}

// PCB version: the first six bytes of the value without the last of them
// (the LF of a short value), so never more than five characters. A CR before
// the LF belongs to the line end, not to the value.
void TakePcbVersion(const char *value, int32_t length, VpdTextFields *texts) {
  const int32_t text = WithoutLineEnd(value, length);
  if (text < length) {
    length = text + 1;  // the value as its line would end with a lone LF
  }
  int32_t taken = length < VPD_PCB_VERSION_SIZE ? length : VPD_PCB_VERSION_SIZE;
  int32_t kept = taken > 0 ? taken - 1 : 0;
  memset(texts->PcbVersion, 0, sizeof(texts->PcbVersion));
  memcpy(texts->PcbVersion, value, (size_t)kept);
}

// Serial number: the characters before the value's first space or, without
// a space, before the line end (the dump writes a 20-character serial number
// with the LF right after it); at most twenty.
void TakeSerialNumber(const char *value, int32_t length, VpdTextFields *texts) {
  const int32_t text = WithoutLineEnd(value, length);
  int32_t end = 0;
  while (end < text && value[end] != ' ') {
    ++end;
  }
  int32_t kept = end < VPD_SERIAL_NUMBER_SIZE ? end : VPD_SERIAL_NUMBER_SIZE;
  memset(texts->SerialNumber, 0, sizeof(texts->SerialNumber));
  memcpy(texts->SerialNumber, value, (size_t)kept);
}

void TakeText(int32_t tagIndex, const char *value, int32_t length, void *target) {
  VpdTextFields *texts = (VpdTextFields *)target;
  switch (tagIndex) {
    case TAG_PN:
      TakePartNumber(value, length, texts);
      break;
    case TAG_V1:
      TakePcbVersion(value, length, texts);
      break;
    case TAG_SN:
      TakeSerialNumber(value, length, texts);
      break;
    default:
      break;
  }
}

// ---- MAC addresses --------------------------------------------------------

const char *const kMacTags[MAC_SLOTS] = {"Tag: V2", "Tag: V3", "Tag: V4", "Tag: V5"};

constexpr int32_t kMacGroupSize = 4;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a number from one group of at most four bytes the way the "%X"
// input conversion does: white space, an optional sign, an optional 0x
// prefix, then hexadecimal digits. False when the group holds no number.
bool ParseHexGroup(const char *group, int32_t length, uint16_t *word) {
  int32_t at = 0;
  while (at < length && IsSpace(group[at])) {
    ++at;
  }
  bool negative = false;
  if (at < length && (group[at] == '+' || group[at] == '-')) {
    negative = group[at] == '-';
    ++at;
  }
  bool digits = false;
  if (at + 1 < length && group[at] == '0' && (group[at + 1] == 'x' || group[at + 1] == 'X')) {
    digits = true;  // the 0 of the prefix counts as a number on its own
    at += 2;
  }
  uint32_t number = 0;
  while (at < length && HexDigit(group[at]) >= 0) {
    number = (number << 4) | (uint32_t)HexDigit(group[at]);
    digits = true;
    ++at;
  }
  if (!digits) {
    return false;
  }
  if (negative) {
    number = 0u - number;
  }
  *word = (uint16_t)(number & 0xFFFF);
  return true;
}

// The list the MAC lines fill, and which of its words they set (bit
// slot * MAC_WORDS + word).
struct MacTarget {
  MacAddressList *Macs;
  uint32_t WordsSet;
};

// A MAC value: its first twelve bytes in three groups of four, each group
// giving one word of the slot when it holds a number.
void TakeMac(int32_t tagIndex, const char *value, int32_t length, void *target) {
  MacTarget *macTarget = (MacTarget *)target;
  MacAddressList *macs = macTarget->Macs;
  if (tagIndex < 0 || tagIndex >= MAC_SLOTS) {
    return;
  }
  int32_t taken = length < MAC_WORDS * kMacGroupSize ? length : MAC_WORDS * kMacGroupSize;
  for (int32_t word = 0; word < MAC_WORDS; ++word) {
    int32_t start = word * kMacGroupSize;
    int32_t groupLength = taken - start;
    if (groupLength <= 0) {
      break;
    }
    if (groupLength > kMacGroupSize) {
      groupLength = kMacGroupSize;
    }
    if (ParseHexGroup(value + start, groupLength, &macs->Slots[tagIndex][word])) {
      macTarget->WordsSet |= 1u << (tagIndex * MAC_WORDS + word);
    }
  }
}

}  // namespace

bool ImportVpdInfo(const char *fileName, VpdTextFields *texts) {
  return ReadTaggedLines(fileName, kTextTags, TEXT_TAG_COUNT, TakeText, texts);
}

bool ImportVpdMacs(const char *fileName, MacAddressList *macs, uint8_t *slotsGiven) {
  MacTarget target = {macs, 0};
  const bool found = ReadTaggedLines(fileName, kMacTags, MAC_SLOTS, TakeMac, &target);
  if (slotsGiven != nullptr) {
    const uint32_t wholeSlot = (1u << MAC_WORDS) - 1;
    *slotsGiven = 0;
    for (uint32_t slot = 0; slot < MAC_SLOTS; ++slot) {
      if (((target.WordsSet >> (slot * MAC_WORDS)) & wholeSlot) == wholeSlot) {
        *slotsGiven = (uint8_t)(*slotsGiven | (1u << slot));
      }
    }
  }
  return found;
}
