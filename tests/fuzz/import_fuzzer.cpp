// Fuzzes the VPD information file readers: any content of "VPDInfo.txt" goes
// through ImportVpdInfo and ImportVpdMacs.
//
// Each reader writes into a buffer of exactly its record's size (a write past
// it is caught), and the result must equal an independent model of the
// reader: pieces of at most 79 bytes cut at their first zero byte, the
// identifier anywhere, the first tag of the reader's order deciding a line,
// the value after the first "String: " at or after that tag, and the rules
// for part number, PCB version, serial number and the three MAC groups (each
// read like the C library's "%X").
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "vpd/vpd_import.h"

namespace {

using quillar_fuzz::Check;

const char kFileName[] = "VPDInfo.txt";
const char kId[] = "Corvantyne Network Adapter";

std::vector<std::string> Pieces(const std::string &file) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = at;
    while (end < file.size() && end - at < 79) {
      if (file[end++] == '\n') break;
    }
    std::string piece = file.substr(at, end - at);
    pieces.push_back(piece.substr(0, piece.find('\0')));
    at = end;
  }
  return pieces;
}

// The reader's decision for one line: which tag (index) and which value, or
// -1 when no tag applies.
int TagValue(const std::string &line, const std::vector<std::string> &tags, std::string *value) {
  for (size_t i = 0; i < tags.size(); ++i) {
    const size_t tag = line.find(tags[i]);
    if (tag == std::string::npos) continue;
    const size_t marker = line.find("String: ", tag);
    if (marker == std::string::npos) return -1;
    *value = line.substr(marker + 8);
    return static_cast<int>(i);
  }
  return -1;
}

void SetField(char *field, size_t width, const std::string &text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size());
}

bool ModelTexts(const std::string &file, VpdTextFields *texts) {
  bool found = false;
  const std::vector<std::string> tags = {"Tag: PN", "Tag: V1", "Tag: SN"};
  for (const std::string &line : Pieces(file)) {
    if (line.find(kId) != std::string::npos) found = true;
    std::string value;
    switch (TagValue(line, tags, &value)) {
      case 0: {
        if (!value.empty() && value.back() == '\n') value.back() = ' ';
        if (value.size() >= 2 && value[value.size() - 2] == '\r') value[value.size() - 2] = ' ';
        SetField(texts->PartNumber, sizeof(texts->PartNumber), value.substr(0, 31));
        break;
      }
      case 1: {
        // A CR before the line's LF is part of the line end, not the value.
        if (value.size() >= 2 && value.compare(value.size() - 2, 2, "\r\n") == 0) {
          value.erase(value.size() - 2, 1);
        }
        std::string taken = value.substr(0, 6);
        if (!taken.empty()) taken.pop_back();
        SetField(texts->PcbVersion, sizeof(texts->PcbVersion), taken);
        break;
      }
      case 2: {
        // Up to the first space, else up to the line end (LF or CR LF).
        std::string text = value;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && value.back() == '\n' && text.back() == '\r') text.pop_back();
        const size_t space = text.find(' ');
        SetField(texts->SerialNumber, sizeof(texts->SerialNumber),
                 text.substr(0, std::min<size_t>(space, 20)));
        break;
      }
      default:
        break;
    }
  }
  return found;
}

bool ModelMacs(const std::string &file, MacAddressList *macs) {
  bool found = false;
  const std::vector<std::string> tags = {"Tag: V2", "Tag: V3", "Tag: V4", "Tag: V5"};
  for (const std::string &line : Pieces(file)) {
    if (line.find(kId) != std::string::npos) found = true;
    std::string value;
    const int slot = TagValue(line, tags, &value);
    if (slot < 0) continue;
    const std::string taken = value.substr(0, 12);
    for (size_t word = 0; word < 3 && word * 4 < taken.size(); ++word) {
      const std::string group = taken.substr(word * 4, 4);
      unsigned number = 0;
      if (std::sscanf(group.c_str(), "%X", &number) == 1) {
        macs->Slots[slot][word] = static_cast<uint16_t>(number & 0xFFFF);
      }
    }
  }
  return found;
}

// Starting contents that no rule produces by accident: every byte set.
template <typename T>
T *Filled(const uint8_t *data, size_t size) {
  T *record = new T;
  auto *bytes = reinterpret_cast<uint8_t *>(record);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(size > 0 ? data[i % size] ^ 0xA5 : 0xA5);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  quillar_fuzz::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = (LLVMFuzzerInitialize(nullptr, nullptr), true);
  (void)ready;
  quillar_fuzz::Console::Clear();
  const std::string file(reinterpret_cast<const char *>(data), size);
  quillar_fuzz::WriteBytes(kFileName, data, size);

  VpdTextFields *texts = Filled<VpdTextFields>(data, size);
  VpdTextFields expectedTexts = *texts;
  const bool expectedFound = ModelTexts(file, &expectedTexts);
  Check(ImportVpdInfo(kFileName, texts) == expectedFound, "text import: identifier decision");
  Check(std::memcmp(texts, &expectedTexts, sizeof(*texts)) == 0, "text import differs from the model");
  delete texts;

  MacAddressList *macs = Filled<MacAddressList>(data, size);
  MacAddressList expectedMacs = *macs;
  ModelMacs(file, &expectedMacs);
  Check(ImportVpdMacs(kFileName, macs) == expectedFound, "MAC import: identifier decision");
  Check(std::memcmp(macs, &expectedMacs, sizeof(*macs)) == 0, "MAC import differs from the model");
  delete macs;

  const std::string console = quillar_fuzz::Console::Text();
  const bool refused = console.find("is not a correct VPD file.") != std::string::npos;
  Check(refused == !expectedFound, "refusal message matches the identifier decision");
  return 0;
}
