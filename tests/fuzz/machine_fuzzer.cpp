// Fuzzes the SDK stand-in's machine file: any content of "SimMachine.txt"
// (handed over as a memory file) is read at a session's first scan.
//
// The machine the stand-in keeps must equal an independent model of the
// format: lines as a 1024-byte fgets gives them (a longer line is reported
// and skipped whole, a zero byte ends a line's text), "#" comments, at most
// 16 white-space separated tokens, hexadecimal numbers with an optional 0x
// and a maximum, "SSSS:BB:DD.F" locations, the four keywords with their
// values, functions naming one image file sharing one controller whose family
// the first listed function sets, the name override from the raw line. Each
// rejected line must be reported on stderr with its number and reason, and
// nothing else. The scan must list the supported functions in location order
// (file order for equal locations), unless a "fault-call 1" fails it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/nal_sdk.h"
#include "platform/sdk_sim/sim_control.h"
#include "platform/sdk_sim/sim_internal.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/fixtures/fake_firmware.h"

namespace {

using quillar_fuzz::Check;

const char kMachineFile[] = "SimMachine.txt";

struct ModelFunction {
  uint32_t location = 0;
  uint32_t ids[5] = {0, 0, 0, 0, 0};  // vendor, device, subvendor, subdevice, revision
  std::string image;
  bool hasName = false;
  std::string name;
};

struct ModelMachine {
  std::vector<ModelFunction> functions;
  std::vector<SimFault> faults;
  std::vector<SimCallFault> callFaults;
  bool hasStats = false;
  std::string stats;
  std::string complaints;  // what stderr must show
};

// ---- Model of the format ----

bool IsBlank(char c) { return std::strchr(" \t\r\n\v\f", c) != nullptr && c != 0; }

// The model reads through views of the input: no copy per line or token.
using Text = std::string_view;

// A hexadecimal number: optional 0x or 0X, then one or more hex digits.
bool Hex(Text digits, uint32_t max, uint32_t *value) {
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != Text::npos) {
    return false;
  }
  const size_t first = digits.find_first_not_of('0');
  const std::string significant(first == Text::npos ? Text("0") : digits.substr(first));
  if (significant.size() > 8) return false;
  const unsigned long number = std::strtoul(significant.c_str(), nullptr, 16);
  if (number > max) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

bool Location(Text text, uint32_t *location) {
  const size_t colon1 = text.find(':');
  const size_t colon2 = colon1 == Text::npos ? colon1 : text.find(':', colon1 + 1);
  const size_t dot = colon2 == Text::npos ? colon2 : text.find('.', colon2 + 1);
  if (dot == Text::npos) return false;
  const Text parts[4] = {text.substr(0, colon1), text.substr(colon1 + 1, colon2 - colon1 - 1),
                                text.substr(colon2 + 1, dot - colon2 - 1), text.substr(dot + 1)};
  const uint32_t max[4] = {0xFF, 0xFF, 0x1F, 0x7};
  uint32_t value[4];
  for (int i = 0; i < 4; ++i) {
    if (parts[i].size() > 15 || !Hex(parts[i], max[i], &value[i])) return false;
  }
  *location = value[1] | (value[2] << 8) | (value[3] << 13) | (value[0] << 24);
  return true;
}

struct Token {
  Text text;
  size_t at;  // offset in the line
};

// At most 16 tokens, the rest of a line is not split further.
struct Tokens {
  Token items[16];
  size_t count = 0;
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const Token &operator[](size_t i) const { return items[i]; }
  void push_back(const Token &token) { items[count++] = token; }
};

Tokens Split(Text line) {
  Tokens tokens;
  size_t at = 0;
  while (tokens.size() < 16) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) break;
    const size_t end = std::find_if(line.begin() + at, line.end(), IsBlank) - line.begin();
    tokens.push_back({line.substr(at, end - at), at});
    at = end;
  }
  return tokens;
}

// Null: the line is taken; else why it is ignored.
const char *ModelFunctionLine(Text line, const Tokens &t, ModelMachine *m) {
  if (t.size() < 8 || (t.size() > 8 && t[8].text != "name")) {
    return "expected: function <SSSS:BB:DD.F> <vendor> <device> <subvendor> <subdevice> "
           "<revision> <image> [name <product name>]";
  }
  ModelFunction function;
  if (!Location(t[1].text, &function.location)) return "bad PCI location (SSSS:BB:DD.F, hexadecimal)";
  const uint32_t max[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF};
  for (int i = 0; i < 5; ++i) {
    if (!Hex(t[2 + i].text, max[i], &function.ids[i])) return "bad hexadecimal ID";
  }
  function.image = t[7].text;
  if (t.size() > 8) {
    Text name = line.substr(t[8].at + 4);
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name.empty()) return "\"name\" without a product name";
    function.hasName = true;
    function.name = name;
  }
  m->functions.push_back(function);
  return nullptr;
}

struct KindModel {
  const char *name;
  uint32_t kind;
  bool word;
  NAL_STATUS status;
};
// The fault kinds as the format describes them: the model's own table, so
// that a wrong name, kind or default status in the stand-in's shows.
const KindModel kKinds[] = {
    {"init", SIM_FAULT_INIT, false, 0xC86B6009},
    {"init-status", SIM_FAULT_INIT_STATUS, false, 0xC86B6009},
    {"vendor-info", SIM_FAULT_VENDOR_INFO, false, 0xC86A2029},
    {"device-name", SIM_FAULT_DEVICE_NAME, false, 0xC86A201F},
    {"read-word", SIM_FAULT_READ_WORD, true, 0xC86A2029},
    {"write-word", SIM_FAULT_WRITE_WORD, true, 0xC86A200C},
    {"read-run", SIM_FAULT_READ_RUN, false, 0xC86A2029},
    {"write-run", SIM_FAULT_WRITE_RUN, false, 0xC86A200C},
    {"checksum", SIM_FAULT_CHECKSUM, false, 0xC86A200C},
    {"write-run-stops", SIM_FAULT_WRITE_RUN_STOPS, true, 0xC86A200C},
};

const char *ModelFaultLine(const Tokens &t, ModelMachine *m) {
  if (t.size() < 3) return "expected: fault <SSSS:BB:DD.F> <kind> [<word>] [<status>]";
  SimFault fault = {0, 0, 0, 0};
  if (!Location(t[1].text, &fault.Location)) return "bad PCI location (SSSS:BB:DD.F, hexadecimal)";
  const KindModel *kind = nullptr;
  for (const KindModel &candidate : kKinds) {
    if (t[2].text == candidate.name) kind = &candidate;
  }
  if (kind == nullptr) return "unknown fault kind";
  fault.Kind = kind->kind;
  fault.Status = kind->status;
  size_t next = 3;
  if (kind->word) {
    if (t.size() < 4 || !Hex(t[3].text, 0xFFFFFFFF, &fault.Word)) {
      return "this fault kind needs a hexadecimal word offset";
    }
    next = 4;
  }
  if (t.size() > next + 1) return "too many values";
  if (t.size() == next + 1 && !Hex(t[next].text, 0xFFFFFFFF, &fault.Status)) return "bad hexadecimal status";
  m->faults.push_back(fault);
  return nullptr;
}

const char *ModelLine(Text line, ModelMachine *m) {
  line = line.substr(0, line.find('#'));
  const Tokens t = Split(line);
  if (t.empty()) return nullptr;
  if (t[0].text == "function") return ModelFunctionLine(line, t, m);
  if (t[0].text == "fault") return ModelFaultLine(t, m);
  if (t[0].text == "fault-call") {
    SimCallFault fault = {0, 0, t.size() == 3};
    if (t.size() < 2 || t.size() > 3 || !Hex(t[1].text, 0xFFFFFFFF, &fault.Call) || fault.Call == 0 ||
        (fault.HasStatus && !Hex(t[2].text, 0xFFFFFFFF, &fault.Status))) {
      return "expected: fault-call <k, hexadecimal, from 1> [<status>]";
    }
    m->callFaults.push_back(fault);
    return nullptr;
  }
  if (t[0].text == "stats") {
    if (t.size() != 2) return "expected: stats <file>";
    m->hasStats = true;
    m->stats = t[1].text;
    return nullptr;
  }
  return "unknown keyword";
}

// Lines as fgets with a 1024-byte buffer reads them.
ModelMachine ModelRead(Text file) {
  ModelMachine m;
  uint32_t number = 0;
  bool continuation = false;
  for (size_t at = 0; at < file.size();) {
    const size_t newline = file.find('\n', at);
    const size_t end = std::min({newline == Text::npos ? file.size() : newline + 1, at + 1023});
    const Text piece = file.substr(at, end - at);
    at = end;
    const Text text = piece.substr(0, piece.find('\0'));
    const bool complete = !text.empty() && text.back() == '\n';
    if (continuation) {
      continuation = !complete;
      continue;
    }
    ++number;
    const char *why = nullptr;
    if (!complete && text.size() == 1023) {
      why = "line too long";
      continuation = true;
    } else {
      why = ModelLine(text, &m);
    }
    if (why != nullptr) {
      char complaint[200];
      std::snprintf(complaint, sizeof(complaint), "%s line %u: %s; line ignored\n", kMachineFile,
                    static_cast<unsigned>(number), why);
      m.complaints += complaint;
    }
  }
  return m;
}

// ---- Comparison with the stand-in's machine ----

const SimFamily *FamilyOf(const ModelFunction &function) {
  return function.ids[0] == 0x8086 ? SimFamilyByDeviceId(static_cast<uint16_t>(function.ids[1]))
                                   : nullptr;
}

// What a controller's memory must hold: the image file when it is among the
// memory files (only the machine file is), else erased. An erased image is
// made once: filling 64 KiB per controller would cost more than the reading.
const uint16_t *ModelImage(const std::string &name, uint32_t words, const std::string &file,
                           bool *full) {
  static const std::vector<uint16_t> erased(0x10000, 0xFFFF);
  static std::vector<uint16_t> image;
  *full = false;
  Check(words <= erased.size(), "NVM larger than any family's");
  if (name != kMachineFile) return erased.data();
  image.assign(erased.begin(), erased.begin() + words);
  for (size_t i = 0; i < words && 2 * i < file.size(); ++i) {
    const uint8_t low = static_cast<uint8_t>(file[2 * i]);
    const uint8_t high = 2 * i + 1 < file.size() ? static_cast<uint8_t>(file[2 * i + 1]) : 0xFF;
    image[i] = static_cast<uint16_t>(low | (high << 8));
  }
  *full = file.size() >= static_cast<size_t>(words) * 2;
  return image.data();
}

void CompareControllers(const ModelMachine &m, const std::string &file) {
  std::vector<std::string> images;
  std::vector<const SimFamily *> families;
  for (const ModelFunction &function : m.functions) {
    size_t index = std::find(images.begin(), images.end(), function.image) - images.begin();
    if (index == images.size()) {
      images.push_back(function.image);
      families.push_back(nullptr);
    }
    if (families[index] == nullptr) families[index] = FamilyOf(function);
  }
  Check(gSim.ControllerCount == images.size(), "controller count differs from the model");
  for (size_t i = 0; i < images.size(); ++i) {
    const SimController &controller = gSim.Controllers[i];
    Check(controller.ImageFile == images[i], "controller image differs from the model");
    Check(controller.Family == families[i], "controller family differs from the model");
    const uint32_t words = families[i] != nullptr ? families[i]->NvmWords : 0;
    Check(controller.Words == words, "controller size differs from the model");
    if (words == 0) continue;
    bool full = false;
    const uint16_t *image = ModelImage(images[i], words, file, &full);
    Check(std::memcmp(controller.Nvm, image, words * 2) == 0, "NVM differs from the model");
    Check(controller.FileFull == full && !controller.Dirty, "NVM state differs from the model");
  }
}

void CompareFunctions(const ModelMachine &m) {
  Check(gSim.FunctionCount == m.functions.size(), "function count differs from the model");
  std::vector<std::string> images;
  for (size_t i = 0; i < m.functions.size(); ++i) {
    const ModelFunction &model = m.functions[i];
    const SimFunction &function = gSim.Functions[i];
    Check(function.Location == model.location, "function location differs from the model");
    const uint32_t ids[5] = {function.VendorId, function.DeviceId, function.SubVendorId,
                             function.SubDeviceId, function.RevisionId};
    Check(std::equal(ids, ids + 5, model.ids), "function IDs differ from the model");
    Check(function.Family == FamilyOf(model), "function family differs from the model");
    Check((function.NameOverride != nullptr) == model.hasName &&
              (!model.hasName || model.name == function.NameOverride),
          "function name differs from the model");
    size_t controller = std::find(images.begin(), images.end(), model.image) - images.begin();
    if (controller == images.size()) images.push_back(model.image);
    Check(function.Controller == controller, "function's controller differs from the model");
  }
}

void CompareFaults(const ModelMachine &m) {
  Check(gSim.FaultCount == m.faults.size(), "fault count differs from the model");
  for (size_t i = 0; i < m.faults.size(); ++i) {
    const SimFault &a = gSim.Faults[i];
    const SimFault &b = m.faults[i];
    Check(a.Location == b.Location && a.Kind == b.Kind && a.Word == b.Word && a.Status == b.Status,
          "fault differs from the model");
  }
  Check(gSim.CallFaultCount == m.callFaults.size(), "fault-call count differs from the model");
  for (size_t i = 0; i < m.callFaults.size(); ++i) {
    const SimCallFault &a = gSim.CallFaults[i];
    const SimCallFault &b = m.callFaults[i];
    Check(a.Call == b.Call && a.HasStatus == b.HasStatus && (!b.HasStatus || a.Status == b.Status),
          "fault-call differs from the model");
  }
  Check((gSim.StatsFile != nullptr) == m.hasStats && (!m.hasStats || m.stats == gSim.StatsFile),
        "stats file differs from the model");
}

// The scan's outcome: the first "fault-call 1" fails it; else the supported
// functions, sorted by segment, bus, device and function (stable).
void CompareScan(const ModelMachine &m, NAL_STATUS status, const CUDL_ADAPTER_NODE *list) {
  for (const SimCallFault &fault : m.callFaults) {
    if (fault.Call != 1) continue;
    Check(status == (fault.HasStatus ? fault.Status : CUDL_ADAPTER_LIST_NOT_GENERATED) && list == nullptr,
          "a failing first call fails the scan");
    return;
  }
  std::vector<ModelFunction> listed;
  for (const ModelFunction &function : m.functions) {
    if (FamilyOf(function) != nullptr) listed.push_back(function);
  }
  auto key = [](const ModelFunction &f) {
    const uint32_t l = f.location;
    return ((l >> 24) & 0xFF) << 24 | (l & 0xFF) << 16 | ((l >> 8) & 0x1F) << 8 | ((l >> 13) & 7);
  };
  std::stable_sort(listed.begin(), listed.end(),
                   [&key](const ModelFunction &a, const ModelFunction &b) { return key(a) < key(b); });
  Check(status == (listed.empty() ? CUDL_ADAPTER_LIST_NOT_GENERATED : NAL_SUCCESS), "scan status");
  for (const ModelFunction &function : listed) {
    Check(list != nullptr, "scan lists too few adapters");
    const auto &header = list->PciDevice.Header;
    Check(list->DeviceLocation.Pci.Word == function.location &&
              list->DeviceLocation.Signature == NAL_DEVICE_LOCATION_SIGNATURE &&
              header.VendorId == function.ids[0] && header.DeviceId == function.ids[1] &&
              header.SubVendorId == function.ids[2] && header.SubDeviceId == function.ids[3] &&
              header.RevisionId == function.ids[4] && list->NalHandle == nullptr,
          "listed adapter differs from the model");
    list = list->Next;
  }
  Check(list == nullptr, "scan lists too many adapters");
}

quillar_fixture::FakeFirmware *gFirmware = nullptr;
SimMemoryFile gFiles[1] = {{kMachineFile, nullptr, 0}};
quillar_fuzz::MemoryStream *gComplaints = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  quillar_fuzz::Start(argc, argv);
  gFirmware = new quillar_fixture::FakeFirmware(true);
  gComplaints = new quillar_fuzz::MemoryStream(1 << 20);
  SimUseMemoryFiles(gFiles, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (gFirmware == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  const std::string file(reinterpret_cast<const char *>(data), size);
  gFiles[0].Bytes = data;
  gFiles[0].Size = size;

  // The machine is read at the session's first scan; what the stand-in says
  // about bad lines goes to stderr, caught here.
  Check(NalInitializeOs(gFirmware->ImageHandle(), gFirmware->SystemTable()) == NAL_SUCCESS, "OS layer");
  gComplaints->Clear();
  FILE *const standardError = stderr;
  stderr = gComplaints->Stream();
  CUDL_ADAPTER_NODE *list = nullptr;
  const NAL_STATUS status = CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, &list);
  stderr = standardError;

  const ModelMachine model = ModelRead(file);
  Check(gComplaints->Text() == model.complaints, "reports of ignored lines differ from the model");
  CompareFunctions(model);
  CompareControllers(model, file);
  CompareFaults(model);
  CompareScan(model, status, list);

  // The session ends before the list is freed, so that no stats file that
  // the input names is written anywhere.
  NalExitOs();
  CudlFreeAdapterList(&list);
  return 0;
}
