// Fuzzes the text dumps: any 195-byte record (the input, cut or filled up
// with 0xFF as an erased NVM) goes through DumpVpd and DumpOldVpd, and each
// written file through TypeFile and back through the import.
//
// The file must equal an independent model of the format (twelve lines; the
// blank form when bytes 3 to 28 are not the identifier; each tag and value
// copied from its fixed offset for its fixed length, ending early at a zero
// byte, every other byte unchanged), and the console must show "VPD.\n" or
// "OldVPD.\n" followed by exactly the file's bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "vpd/vpd_dump.h"
#include "vpd/vpd_import.h"

namespace {

using quillar_fuzz::Check;

const char kFileName[] = "VPDInfo.txt";
const char kId[] = "Corvantyne Network Adapter";

struct Field {
  const char *label;
  int keyword;
  int data;
  int size;
};

// File order: PN, V1, SN, V0, VA, V2..V5; then VB keyword, Type and Id.
struct Layout {
  Field fields[9];
  int slotKeyword;
  int slotType;
  int slotId;
};

const Layout kCurrent = {{{"Part Number       ", 32, 35, 32},
                          {"PCB Version       ", 85, 88, 6},
                          {"Serial Number     ", 94, 97, 20},
                          {"EEPROM Version    ", 67, 70, 15},
                          {"Total LAN         ", 117, 120, 1},
                          {"LAN1 MAC Address  ", 121, 124, 12},
                          {"LAN2 MAC Address  ", 136, 139, 12},
                          {"LAN3 MAC Address  ", 151, 154, 12},
                          {"LAN4 MAC Address  ", 166, 169, 12}},
                         188, 191, 192};

const Layout kOld = {{{"Part Number       ", 32, 35, 16},
                      {"PCB Version       ", 69, 72, 6},
                      {"Serial Number     ", 78, 81, 20},
                      {"EEPROM Version    ", 51, 54, 15},
                      {"Total LAN         ", 101, 104, 1},
                      {"LAN1 MAC Address  ", 105, 108, 12},
                      {"LAN2 MAC Address  ", 120, 123, 12},
                      {"LAN3 MAC Address  ", 135, 138, 12},
                      {"LAN4 MAC Address  ", 150, 153, 12}},
                     172, 175, 176};

// The field's bytes up to its size or its first zero byte, appended.
void AppendCut(std::string *text, const uint8_t *record, int offset, int size) {
  for (int i = 0; i < size && record[offset + i] != 0; ++i) text->push_back(static_cast<char>(record[offset + i]));
}

std::string ModelDump(const uint8_t *record, const Layout &layout) {
  const bool blank = std::memcmp(record + 3, kId, 26) != 0;
  std::string file;
  file.reserve(640);
  file.append("ID                                 : ").append(blank ? "" : kId).append("\n");
  for (const Field &field : layout.fields) {
    file.append(field.label).append("- Tag: ");
    if (!blank) AppendCut(&file, record, field.keyword, 2);
    file.append("  String: ");
    if (!blank) AppendCut(&file, record, field.data, field.size);
    file.append("\n");
  }
  if (blank) {
    file.append("NIC Slot Info - Tag:   Type  :    Id  : \n");
  } else {
    char slot[64];
    std::snprintf(slot, sizeof(slot), "  Type  : 0x%02x   Id  : 0x%02x\n", record[layout.slotType],
                  record[layout.slotId]);
    file.append("NIC Slot Info     - Tag: ");
    AppendCut(&file, record, layout.slotKeyword, 2);
    file.append(slot);
  }
  file.append("\n");
  return file;
}

void CheckDump(const VpdImage *record, bool old) {
  quillar_fuzz::Console::Clear();
  std::remove(kFileName);
  Check((old ? DumpOldVpd(record, kFileName) : DumpVpd(record, kFileName)), "dump file created");
  const std::string file = quillar_fuzz::ReadBytes(kFileName);
  Check(file == ModelDump(record->Bytes, old ? kOld : kCurrent), "dump differs from the model");
  Check(file.size() <= (old ? 568u : 584u), "dump longer than its fields allow");
  TypeFile(kFileName);
  Check(quillar_fuzz::Console::Text() == std::string(old ? "OldVPD.\n" : "VPD.\n") + file,
        "typed file differs from the file");

  // Whatever the dump wrote, the import reads it without harm.
  VpdTextFields *texts = new VpdTextFields;
  std::memset(texts, 0, sizeof(*texts));
  const bool named = ImportVpdInfo(kFileName, texts);
  Check(named == (file.find(kId) != std::string::npos), "import of the dump: identifier decision");
  delete texts;
  MacAddressList *macs = new MacAddressList;
  std::memset(macs, 0, sizeof(*macs));
  ImportVpdMacs(kFileName, macs);
  delete macs;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  quillar_fuzz::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = (LLVMFuzzerInitialize(nullptr, nullptr), true);
  (void)ready;
  // A record of exactly its size, so that a read past it is caught.
  VpdImage *record = new VpdImage;
  std::memset(record->Bytes, 0xFF, sizeof(record->Bytes));
  std::memcpy(record->Bytes, data, std::min(size, sizeof(record->Bytes)));
  CheckDump(record, false);
  CheckDump(record, true);
  delete record;
  return 0;
}
