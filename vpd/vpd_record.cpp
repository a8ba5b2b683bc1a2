// Builds the VPD record byte by byte in PCI VPD resource format.
#include "vpd/vpd_record.h"

#include "platform/libc.h"
#include "vpd/vpd_layout.h"

namespace {

// Length of a text that ends at a zero byte or after limit characters.
int32_t BoundedLength(const char *text, int32_t limit) {
  int32_t length = 0;
  while (length < limit && text[length] != 0) {
    ++length;
  }
  return length;
}

void PutLength16(VpdImage *record, int32_t offset, uint16_t length) {
  record->Bytes[offset] = (uint8_t)(length & 0xFF);
  record->Bytes[offset + 1] = (uint8_t)(length >> 8);
}

// Keyword characters and the data length byte that follows them.
void PutKeyword(VpdImage *record, int32_t offset, const char *keyword, uint8_t length) {
  record->Bytes[offset] = (uint8_t)keyword[0];
  record->Bytes[offset + 1] = (uint8_t)keyword[1];
  record->Bytes[offset + 2] = length;
}

// A text field that stays zero bytes when its text is empty, as the part
// number and PCB version do.
void PutOptionalText(VpdImage *record, int32_t dataOffset, const char *text, int32_t width) {
  if (text[0] != 0) {
    CopyPadded(text, &record->Bytes[dataOffset], width);
  }
}

// The serial number: spaces, with the first characters of the text over
// them.
void PutSerialNumber(VpdImage *record, const char *serialNumber) {
  memset(&record->Bytes[VPD_SN_DATA], ' ', VPD_SN_SIZE);
  int32_t length = BoundedLength(serialNumber, VPD_SERIAL_NUMBER_SIZE);
  if (length > VPD_SN_SIZE) {
    length = VPD_SN_SIZE;
  }
  memcpy(&record->Bytes[VPD_SN_DATA], serialNumber, (size_t)length);
}

// One MAC field: the slot's three words as twelve hexadecimal digits, or
// spaces for a port that the card does not have.
void PutMacAddress(VpdImage *record, int32_t slot, bool present, const MacAddressList *macs) {
  static const char *const kKeywords[MAC_SLOTS] = {"V2", "V3", "V4", "V5"};
  const VpdFieldPosition &field = kVpdCurrentLayout.Mac[slot];
  PutKeyword(record, field.Keyword, kKeywords[slot], VPD_MAC_SIZE);
  char text[16] = {0};
  if (present) {
    const uint16_t *words = macs->Slots[slot];
    snprintf(text, sizeof(text), "%04X%04X%04X", (unsigned)words[0], (unsigned)words[1],
             (unsigned)words[2]);
  }
  CopyPadded(text, &record->Bytes[field.Data], field.Size);
}

}  // namespace

void CopyPadded(const char *text, uint8_t *field, int32_t width) {
  int32_t length = BoundedLength(text, width);
  for (int32_t i = 0; i < width; ++i) {
    field[i] = (uint8_t)(i < length ? text[i] : ' ');
  }
}

uint8_t VpdChecksum(const VpdImage *record) {
  uint8_t sum = 0;
  for (int32_t i = 0; i < VPD_CHECKSUM_SPAN; ++i) {
    sum = (uint8_t)(sum + record->Bytes[i]);
  }
  return (uint8_t)(0u - sum);
}

void BuildVpdStructure(VpdImage *record, const EepromVersionText *version, uint16_t lanCount,
                       const VpdTextFields *texts, const MacAddressList *macs) {
  memset(record->Bytes, 0, sizeof(record->Bytes));

  record->Bytes[VPD_ID_TAG] = VPD_TAG_ID_STRING;
  PutLength16(record, VPD_ID_LENGTH, VPD_ID_STRING_LENGTH);
  CopyPadded(VPD_ID_STRING, &record->Bytes[VPD_ID_TEXT], VPD_ID_STRING_LENGTH);

  record->Bytes[VPD_RO_TAG] = VPD_TAG_READ_ONLY;
  PutLength16(record, VPD_RO_LENGTH, VPD_RO_SIZE);

  PutKeyword(record, VPD_PN_KEYWORD, "PN", VPD_PN_SIZE);
  PutOptionalText(record, VPD_PN_DATA, texts->PartNumber, VPD_PN_SIZE);

  // The version text goes in as bytes: a short text brings the zero bytes
  // behind it.
  PutKeyword(record, VPD_V0_KEYWORD, "V0", VPD_V0_SIZE);
  memcpy(&record->Bytes[VPD_V0_DATA], version->Text, VPD_V0_SIZE);

  PutKeyword(record, VPD_V1_KEYWORD, "V1", VPD_V1_SIZE);
  PutOptionalText(record, VPD_V1_DATA, texts->PcbVersion, VPD_V1_SIZE);

  PutKeyword(record, VPD_SN_KEYWORD, "SN", VPD_SN_SIZE);
  PutSerialNumber(record, texts->SerialNumber);

  // The LAN count field holds the first digit of the count.
  PutKeyword(record, VPD_VA_KEYWORD, "VA", VPD_VA_SIZE);
  char count[8];
  snprintf(count, sizeof(count), "%d", (int)lanCount);
  CopyPadded(count, &record->Bytes[VPD_VA_DATA], VPD_VA_SIZE);

  // LAN1's address is always written; LAN2 to LAN4 only for ports the card
  // has.
  for (int32_t slot = 0; slot < MAC_SLOTS; ++slot) {
    PutMacAddress(record, slot, slot == 0 || (uint32_t)lanCount >= (uint32_t)(slot + 1), macs);
  }

  // The checksum is taken now, while bytes 184 onwards are still zero.
  PutKeyword(record, VPD_RV_KEYWORD, "RV", VPD_RV_SIZE);
  record->Bytes[VPD_RV_DATA] = VpdChecksum(record);

  record->Bytes[VPD_RW_TAG] = VPD_TAG_READ_WRITE;
  PutLength16(record, VPD_RW_LENGTH, VPD_RW_SIZE);
  PutKeyword(record, VPD_VB_KEYWORD, "VB", VPD_VB_SIZE);
  record->Bytes[VPD_VB_TYPE] = ' ';
  record->Bytes[VPD_VB_ID] = ' ';

  record->Bytes[VPD_END_TAG] = VPD_TAG_END;
  record->Bytes[VPD_LAST_BYTE] = 0;
}

bool SaveVpdBinary(const VpdImage *record, const char *fileName) {
  // Binary mode so that no runtime translates line ends in the image.
  FILE *file = fopen(fileName, "wb");
  if (file == nullptr) {
    return false;
  }
  // A full disk may take the bytes into the stream's buffer and refuse them
  // only when the buffer is written out at the close.
  const bool written = fwrite(record->Bytes, 1, sizeof(record->Bytes), file) == sizeof(record->Bytes);
  return fclose(file) == 0 && written;
}
