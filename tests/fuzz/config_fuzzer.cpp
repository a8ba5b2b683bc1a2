// Fuzzes the configuration file: any content of "Quillar.cfg" goes through
// ReadConfigFile and the adapter lookup on a small simulated machine.
//
// Properties checked for every input:
//  - no field of the record is left without its terminating zero;
//  - the record equals an independent model of the reader (pieces of at most
//    99 bytes, the first keyword of SUBVENDOR:, SUBDEVICE:, VENDOR:, DEVICE:,
//    the word after the first colon; a prefix over 31 or a value over 4
//    characters leaves the field as it was);
//  - the lookup chooses exactly the NIC that the model's DEVICE and SUBDEVICE
//    values name (base-16 conversion, negative or oversized never match);
//  - the UEFI runtime's scanner and number parser, which stand in for the
//    system's sscanf and strtol in the UEFI image, agree with them on every
//    piece and field.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "nic/adapter_list.h"
#include "platform/sdk/nal_sdk.h"
#include "platform/uefi/number_parse.h"
#include "platform/uefi/scan_engine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/fixtures/fake_firmware.h"

namespace {

using quillar_fuzz::Check;

// The machine: an E810 port, an X710 port and a second E810 port.
const char kMachine[] =
    "function 0000:03:00.0 8086 1593 8086 0002 01 a.nvm\n"
    "function 0000:03:00.1 8086 1593 8086 0002 01 a.nvm\n"
    "function 0000:04:00.0 8086 1572 8086 0001 01 b.nvm\n";
struct Identity {
  uint16_t device;
  uint16_t subDevice;
};
const Identity kNics[] = {{0x1593, 0x0002}, {0x1593, 0x0002}, {0x1572, 0x0001}};

// One session for the whole run; each input gets a freshly scanned list, as
// the tool has. The scan frees the previous input's list, and with its nodes
// the stand-in frees their handles, so nothing piles up from input to input.
quillar_fixture::FakeFirmware *gFirmware = nullptr;
CUDL_ADAPTER_NODE *gList = nullptr;

void StartSession() {
  Check(NalInitializeOs(gFirmware->ImageHandle(), gFirmware->SystemTable()) == NAL_SUCCESS,
        "OS layer up");
}

void ScanList() {
  Check(CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, &gList) == NAL_SUCCESS, "scan");
  Check(CudlCountAdapters(gList) == 3, "three NICs");
}

// ---- Model of the reader ----

struct ModelRecord {
  std::string fields[4];  // VENDOR, DEVICE, SUBVENDOR, SUBDEVICE
};

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Pieces as fgets into a 100-byte buffer gives them, each cut at its first
// zero byte (the reader sees C strings).
std::vector<std::string> Pieces(const std::string &file, size_t room) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = at;
    while (end < file.size() && end - at < room) {
      if (file[end++] == '\n') break;
    }
    std::string piece = file.substr(at, end - at);
    pieces.push_back(piece.substr(0, piece.find('\0')));
    at = end;
  }
  return pieces;
}

ModelRecord ModelRead(const std::string &file) {
  ModelRecord record;
  for (const std::string &line : Pieces(file, 99)) {
    int field = -1;
    if (line.find("SUBVENDOR:") != std::string::npos) field = 2;
    else if (line.find("SUBDEVICE:") != std::string::npos) field = 3;
    else if (line.find("VENDOR:") != std::string::npos) field = 0;
    else if (line.find("DEVICE:") != std::string::npos) field = 1;
    if (field < 0) continue;
    const size_t colon = line.find(':');
    if (colon == 0 || colon > 31) continue;
    size_t at = colon + 1;
    while (at < line.size() && IsCSpace(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !IsCSpace(line[end])) ++end;
    if (end == at || end - at > 4) continue;
    record.fields[field] = line.substr(at, end - at);
  }
  return record;
}

// The lookup's comparison: base 16, as a signed 32-bit number.
std::optional<uint32_t> ModelChoice(const ModelRecord &record) {
  const int32_t device = static_cast<int32_t>(strtol(record.fields[1].c_str(), nullptr, 16));
  const int32_t subDevice = static_cast<int32_t>(strtol(record.fields[3].c_str(), nullptr, 16));
  for (uint32_t i = 0; i < 3; ++i) {
    if (device == kNics[i].device && subDevice == kNics[i].subDevice) return i + 1;
  }
  return std::nullopt;
}

// ---- The UEFI runtime against the system's library ----

int RuntimeScan(const char *input, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result = quillar_rt::ScanV(input, format, args);
  va_end(args);
  return result;
}

void CompareScanners(const std::string &line) {
  char prefixA[32] = {0}, valueA[6] = {0}, prefixB[32] = {0}, valueB[6] = {0};
  const int a = sscanf(line.c_str(), "%31[^:]:%5s", prefixA, valueA);
  const int b = RuntimeScan(line.c_str(), "%31[^:]:%5s", prefixB, valueB);
  Check(a == b, "runtime sscanf count differs on the configuration format");
  Check(std::memcmp(prefixA, prefixB, sizeof(prefixA)) == 0 &&
            std::memcmp(valueA, valueB, sizeof(valueA)) == 0,
        "runtime sscanf fields differ on the configuration format");
}

void CompareNumberParsers(const std::string &text) {
  char *endA = nullptr;
  char *endB = nullptr;
  const long a = strtol(text.c_str(), &endA, 16);
  const long b = quillar_rt::ParseLong(text.c_str(), &endB, 16);
  Check(a == b && endA == endB, "runtime strtol differs from the system's");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  quillar_fuzz::Start(argc, argv);
  quillar_fuzz::WriteBytes("SimMachine.txt", kMachine, sizeof(kMachine) - 1);
  gFirmware = new quillar_fixture::FakeFirmware(true);
  StartSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (gFirmware == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  ScanList();
  quillar_fuzz::Console::Clear();
  const std::string file(reinterpret_cast<const char *>(data), size);
  quillar_fuzz::WriteBytes(CONFIG_FILE_NAME, data, size);

  // The reader alone, on a record of exactly its size (so that a write past
  // it is caught), starting empty as in the lookup.
  ConfigRecord *record = new ConfigRecord;
  std::memset(record, 0, sizeof(*record));
  Check(ReadConfigFile(CONFIG_FILE_NAME, record) == 1, "an existing file is read");
  const ModelRecord model = ModelRead(file);
  const char *fields[4] = {record->Vendor, record->Device, record->SubVendor, record->SubDevice};
  for (int i = 0; i < 4; ++i) {
    Check(memchr(fields[i], 0, CONFIG_FIELD_SIZE) != nullptr, "field keeps its zero");
    Check(model.fields[i] == fields[i], "field differs from the model");
    CompareNumberParsers(fields[i]);
  }
  delete record;

  for (const std::string &line : Pieces(file, 99)) {
    CompareScanners(line);
    CompareNumberParsers(line.substr(0, 12));
  }

  // The lookup over the machine.
  uint32_t nic = 0xDEADBEEF;
  const uint32_t result = findNICfromQuillarfile(&nic, &gList);
  const std::optional<uint32_t> expected = ModelChoice(model);
  if (expected) {
    Check(result == 0 && nic == *expected, "lookup misses the NIC the file names");
  } else {
    Check(result == 2 && nic == 0xDEADBEEF, "lookup chose a NIC the file does not name");
  }
  return 0;
}
