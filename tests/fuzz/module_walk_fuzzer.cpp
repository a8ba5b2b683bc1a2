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
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "nic/module_walk.h"
#include "platform/sdk/nal_sdk.h"
#include "platform/sdk_sim/sim_control.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/fixtures/fake_firmware.h"

namespace {

using quillar_fuzz::Check;

const uint32_t kNvmWords = 0x8000;  // the stand-in's E810 NVM
const uint32_t kAreaWords = 12032;
const uint16_t kPointerWord = 64;

quillar_fixture::FakeFirmware *gFirmware = nullptr;

// The machine of one input, handed to the stand-in as memory files: no file
// is written and read back per input. The image holds the words up to the
// last one that the input sets; the stand-in reads the rest as erased.
uint16_t gNvm[kNvmWords];
uint8_t gImage[kNvmWords * 2];
char gMachine[256];
SimMemoryFile gFiles[] = {{"SimMachine.txt", reinterpret_cast<const uint8_t *>(gMachine), 0},
                          {"e810.nvm", gImage, 0}};

struct Input {
  uint16_t start = 0xFFFF;
  bool runReadFails = false;
  bool wordReadFails = false;
  uint16_t failingWord = 0;
  bool pointerReadFails = false;
  uint32_t imageWords = 0;  // words [0, imageWords) go into the image file
  const uint16_t *nvm = gNvm;
};

// Word `word` of the NVM, in the model's copy and in the image file.
void SetWord(uint32_t word, uint16_t value) {
  gNvm[word] = value;
  gImage[2 * word] = static_cast<uint8_t>(value & 0xFF);
  gImage[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

Input Decode(const uint8_t *data, size_t size) {
  Input input;
  std::fill_n(gNvm, kNvmWords, 0xFFFF);
  if (size < 5) return input;  // word 64 stays erased: S = 0xFFFF
  input.start = static_cast<uint16_t>(data[0] | (data[1] << 8));
  input.runReadFails = (data[2] & 1) != 0;
  input.wordReadFails = (data[2] & 2) != 0;
  input.pointerReadFails = (data[2] & 4) != 0;
  input.failingWord = static_cast<uint16_t>(data[3] | (data[4] << 8));
  const uint32_t words = static_cast<uint32_t>(std::min<size_t>((size - 5) / 2, kNvmWords));
  const uint32_t end = std::min<uint32_t>(input.start + words, kNvmWords);
  input.imageWords = std::max<uint32_t>(end, kPointerWord + 1);
  std::memset(gImage, 0xFF, static_cast<size_t>(input.imageWords) * 2);
  for (uint32_t word = input.start; word < end; ++word) {
    const size_t at = 5 + 2 * static_cast<size_t>(word - input.start);
    SetWord(word, static_cast<uint16_t>(data[at] | (data[at + 1] << 8)));
  }
  SetWord(kPointerWord, input.start);
  return input;
}

void SetMachine(const Input &input) {
  gFiles[1].Size = static_cast<size_t>(input.imageWords) * 2;
  int length = std::snprintf(gMachine, sizeof(gMachine), "%s",
                             "function 0000:03:00.0 8086 1593 8086 0002 01 e810.nvm\n");
  if (input.runReadFails) {
    length += std::snprintf(gMachine + length, sizeof(gMachine) - length, "%s",
                            "fault 0000:03:00.0 read-run\n");
  }
  if (input.wordReadFails) {
    length += std::snprintf(gMachine + length, sizeof(gMachine) - length,
                            "fault 0000:03:00.0 read-word %X\n", input.failingWord);
  }
  if (input.pointerReadFails) {
    length += std::snprintf(gMachine + length, sizeof(gMachine) - length, "%s",
                            "fault 0000:03:00.0 read-word 40\n");
  }
  gFiles[0].Size = static_cast<size_t>(length);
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
  static uint16_t area[kAreaWords];
  std::fill_n(area, kAreaWords, 0);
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
        // The first VPD module counts; one shorter than 97 words is no area.
        if (area[at + 1] >= 97) model.vpd = static_cast<uint16_t>(dataStart);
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
  SimUseMemoryFiles(gFiles, sizeof(gFiles) / sizeof(gFiles[0]));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (gFirmware == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  quillar_fuzz::Console::Clear();
  const Input input = Decode(data, size);
  SetMachine(input);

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
