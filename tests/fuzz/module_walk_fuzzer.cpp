// Fuzzes the module-chain walk of the E-series: the input becomes an E810
// NVM image behind the SDK stand-in, and getTLV_ESeries_LAN_Ptr walks it.
//
// Input: bytes 0-1 the start word S (little-endian, stored in NVM word 64);
// byte 2 fault flags (bit 0: every run read fails, bit 1: the word read of
// the word in bytes 3-4 fails, bit 2: the read of word 64 fails); from byte 5
// on the words of the module area from word S on. The rest of the NVM is
// erased.
//
// The results must equal an independent model of the walk over what the
// reads deliver (one run read of 12032 words, else word by word up to the
// first failing word, zeros after it), and a failed run read must be
// reported with the text of the word-by-word read's status.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nic/module_walk.h"
#include "platform/sdk/nal_sdk.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/fixtures/fake_firmware.h"

namespace {

using quillar_fuzz::Check;

const uint32_t kNvmWords = 0x8000;  // the stand-in's E810 NVM
const uint32_t kAreaWords = 12032;
const uint16_t kPointerWord = 64;

quillar_fixture::FakeFirmware *gFirmware = nullptr;

struct Input {
  uint16_t start = 0xFFFF;
  bool runReadFails = false;
  bool wordReadFails = false;
  uint16_t failingWord = 0;
  bool pointerReadFails = false;
  std::vector<uint16_t> nvm;
};

Input Decode(const uint8_t *data, size_t size) {
  Input input;
  input.nvm.assign(kNvmWords, 0xFFFF);
  if (size < 5) return input;  // word 64 stays erased: S = 0xFFFF
  input.start = static_cast<uint16_t>(data[0] | (data[1] << 8));
  input.runReadFails = (data[2] & 1) != 0;
  input.wordReadFails = (data[2] & 2) != 0;
  input.pointerReadFails = (data[2] & 4) != 0;
  input.failingWord = static_cast<uint16_t>(data[3] | (data[4] << 8));
  for (size_t i = 5; i + 1 < size; i += 2) {
    const uint32_t word = input.start + static_cast<uint32_t>((i - 5) / 2);
    if (word >= kNvmWords) break;
    input.nvm[word] = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
  }
  input.nvm[kPointerWord] = input.start;
  return input;
}

void WriteMachine(const Input &input) {
  std::string bytes;
  for (uint16_t word : input.nvm) {
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>(word >> 8));
  }
  quillar_fuzz::WriteBytes("e810.nvm", bytes.data(), bytes.size());
  std::string machine = "function 0000:03:00.0 8086 1593 8086 0002 01 e810.nvm\n";
  if (input.runReadFails) machine += "fault 0000:03:00.0 read-run\n";
  if (input.wordReadFails) {
    char line[80];
    std::snprintf(line, sizeof(line), "fault 0000:03:00.0 read-word %X\n", input.failingWord);
    machine += line;
  }
  if (input.pointerReadFails) machine += "fault 0000:03:00.0 read-word 40\n";
  quillar_fuzz::WriteBytes("SimMachine.txt", machine.data(), machine.size());
}

struct Model {
  bool walked = false;
  bool fellBack = false;
  bool fallbackOk = false;
  uint16_t mac = 0;
  uint16_t vpd = 0;
};

Model ModelWalk(const Input &input, uint16_t mac, uint16_t vpd) {
  Model model;
  model.mac = mac;
  model.vpd = vpd;
  if (input.pointerReadFails || (input.wordReadFails && input.failingWord == kPointerWord)) {
    return model;
  }
  model.walked = true;
  const uint32_t start = input.nvm[kPointerWord];
  std::vector<uint16_t> area(kAreaWords, 0);
  if (!input.runReadFails && start + kAreaWords <= kNvmWords) {
    for (uint32_t i = 0; i < kAreaWords; ++i) area[i] = input.nvm[start + i];
  } else {
    model.fellBack = true;
    model.fallbackOk = true;
    for (uint32_t i = 0; i < kAreaWords; ++i) {
      const uint32_t word = start + i;
      if (word >= kNvmWords || (input.wordReadFails && word == input.failingWord)) {
        model.fallbackOk = false;
        break;
      }
      area[i] = input.nvm[word];
    }
  }
  bool macFound = false, vpdFound = false;
  uint32_t modules = 0;
  for (uint32_t at = 1; at + 1 < kAreaWords;) {
    const uint32_t dataStart = start + at + 2;
    if (dataStart <= 0xFFFF) {
      if (area[at] == 0x10F && !macFound) {
        model.mac = static_cast<uint16_t>(dataStart);
        macFound = true;
        if (vpdFound) break;
      }
      if (area[at] == 0x2F && !vpdFound) {
        model.vpd = static_cast<uint16_t>(dataStart);
        vpdFound = true;
        if (macFound) break;
      }
    }
    ++modules;
    at += area[at + 1] + 2u;
    if ((macFound || vpdFound) && modules >= 50) break;
  }
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  quillar_fuzz::Start(argc, argv);
  gFirmware = new quillar_fixture::FakeFirmware(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (gFirmware == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  quillar_fuzz::Console::Clear();
  const Input input = Decode(data, size);
  WriteMachine(input);

  // One session per input: the stand-in loads the image at the scan.
  Check(NalInitializeOs(gFirmware->ImageHandle(), gFirmware->SystemTable()) == NAL_SUCCESS, "OS layer");
  CUDL_ADAPTER_NODE *list = nullptr;
  Check(CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, &list) == NAL_SUCCESS, "scan");
  CUDL_ADAPTER_NODE *node = CudlGetAdapterByIndex(list, 0);
  Check(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, node) == NAL_SUCCESS, "open");

  // Results start from values of the input so that "left as it was" shows.
  const uint16_t macBefore = static_cast<uint16_t>(size * 7 + 1);
  const uint16_t vpdBefore = static_cast<uint16_t>(size * 13 + 2);
  uint16_t *results = new uint16_t[2]{macBefore, vpdBefore};
  getTLV_ESeries_LAN_Ptr(CudlGetAdapterHandle(node), &results[0], &results[1]);
  const Model model = ModelWalk(input, macBefore, vpdBefore);
  Check(results[0] == model.mac, "MAC area differs from the model");
  Check(results[1] == model.vpd, "VPD area differs from the model");
  delete[] results;

  const std::string console = quillar_fuzz::Console::Text();
  const bool reported = console.find("getTLV_ESeries_LAN_Ptr NalReadEepromBuffer - ") != std::string::npos;
  Check(reported == model.fellBack, "a failed run read is reported, a clean one is not");
  if (model.fellBack) {
    Check((console.find("NalReadEepromBuffer - Success\n") != std::string::npos) == model.fallbackOk,
          "the report names the word-by-word read's outcome");
  }

  CudlFreeAdapterList(&list);
  NalExitOs();
  return 0;
}
