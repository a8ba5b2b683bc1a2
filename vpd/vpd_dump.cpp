// Writes a VPD record as the VPD information file, one line per field.
#include "vpd/vpd_dump.h"

#include "platform/libc.h"
#include "vpd/vpd_layout.h"

namespace {

constexpr int32_t kFileNameBufferSize = 80;
constexpr int32_t kLineBufferSize = 80;

// Longest field text the dump cuts out of a record, with its zero.
constexpr int32_t kFieldTextSize = VPD_PN_SIZE + 1;

// Copies a field of the record into text: at most size bytes, ending early
// at a zero byte, always zero-terminated. Every other byte passes unchanged.
void CutText(const VpdImage *record, int32_t offset, int32_t size, char (&text)[kFieldTextSize]) {
  int32_t length = 0;
  while (length < size && length < kFieldTextSize - 1 && offset + length < VPD_IMAGE_SIZE &&
         record->Bytes[offset + length] != 0) {
    text[length] = (char)record->Bytes[offset + length];
    ++length;
  }
  text[length] = 0;
}

// One "label - Tag: XX  String: value" line. The tag and value are the
// record's own bytes and are passed as arguments, never as the format.
bool WriteFieldLine(FILE *file, const char *label, const VpdImage *record, bool blank,
                    const VpdFieldPosition &field) {
  char tag[kFieldTextSize] = {0};
  char value[kFieldTextSize] = {0};
  if (!blank) {
    CutText(record, field.Keyword, VPD_KEYWORD_SIZE, tag);
    CutText(record, field.Data, field.Size, value);
  }
  return fprintf(file, "%s- Tag: %s  String: %s\n", label, tag, value) >= 0;
}

bool WriteDump(const VpdImage *record, const char *fileName, const VpdDumpLayout &layout) {
  FILE *file = fopen(fileName, "wt");
  if (file == nullptr) {
    return false;
  }

  char id[kFieldTextSize];
  CutText(record, VPD_ID_TEXT, VPD_ID_STRING_LENGTH, id);
  bool blank = strncmp(id, VPD_ID_STRING, VPD_ID_STRING_LENGTH) != 0;
  if (blank) {
    id[0] = 0;
  }
  // Every write and the close must succeed: a full disk may refuse the
  // bytes only when the close writes them out.
  bool ok = fprintf(file, "ID                                 : %s\n", id) >= 0;

  // File order differs from record order: the EEPROM version follows the
  // serial number here.
  ok = WriteFieldLine(file, "Part Number       ", record, blank, layout.PartNumber) && ok;
  ok = WriteFieldLine(file, "PCB Version       ", record, blank, layout.PcbVersion) && ok;
  ok = WriteFieldLine(file, "Serial Number     ", record, blank, layout.SerialNumber) && ok;
  ok = WriteFieldLine(file, "EEPROM Version    ", record, blank, layout.EepromVersion) && ok;
  ok = WriteFieldLine(file, "Total LAN         ", record, blank, layout.LanCount) && ok;
  ok = WriteFieldLine(file, "LAN1 MAC Address  ", record, blank, layout.Mac[0]) && ok;
  ok = WriteFieldLine(file, "LAN2 MAC Address  ", record, blank, layout.Mac[1]) && ok;
  ok = WriteFieldLine(file, "LAN3 MAC Address  ", record, blank, layout.Mac[2]) && ok;
  ok = WriteFieldLine(file, "LAN4 MAC Address  ", record, blank, layout.Mac[3]) && ok;

  if (blank) {
    ok = fprintf(file, "NIC Slot Info - Tag: %s  Type  : %s   Id  : %s\n", "", "", "") >= 0 && ok;
  } else {
    char tag[kFieldTextSize];
    CutText(record, layout.SlotKeyword, VPD_KEYWORD_SIZE, tag);
    ok = fprintf(file, "NIC Slot Info     - Tag: %s  Type  : 0x%02x   Id  : 0x%02x\n", tag,
                 (unsigned)record->Bytes[layout.SlotType],
                 (unsigned)record->Bytes[layout.SlotId]) >= 0 &&
         ok;
  }
  ok = fprintf(file, "\n") >= 0 && ok;
  return fclose(file) == 0 && ok;
}

const char *BuildFileName(char (&buffer)[kFileNameBufferSize], const char *stem) {
  snprintf(buffer, sizeof(buffer), "%s%s", stem, ".txt");
  return buffer;
}

}  // namespace

bool DumpVpd(const VpdImage *record, const char *fileName) {
  printf("VPD.\n");
  return WriteDump(record, fileName, kVpdCurrentLayout);
}

bool DumpOldVpd(const VpdImage *record, const char *fileName) {
  printf("OldVPD.\n");
  return WriteDump(record, fileName, kVpdOldLayout);
}

const char *VpdInfoFileName(void) {
  static char name[kFileNameBufferSize];
  return BuildFileName(name, "VPDInfo");
}

const char *VpdInfo2FileName(void) {
  static char name[kFileNameBufferSize];
  return BuildFileName(name, "VPDInfo2");
}

void TypeFile(const char *fileName) {
  FILE *file = fopen(fileName, "r");
  if (file == nullptr) {
    return;
  }
  // A line longer than the buffer comes in pieces, printed back to back.
  char piece[kLineBufferSize];
  while (fgets(piece, sizeof(piece), file) != nullptr) {
    printf("%s", piece);
  }
  fclose(file);
}
