// Test support for the SDK stand-in's own tests: a temporary folder that is
// the current directory while a test runs, a tiny fake firmware for
// NalInitializeOs, and helpers for the machine file and NVM image files.
#ifndef QUILLAR_TESTS_UNIT_SIM_TEST_SUPPORT_H
#define QUILLAR_TESTS_UNIT_SIM_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdk/nal_sdk.h"
#include "platform/sdk_sim/sim_control.h"
#include "platform/sdk_sim/sim_families.h"

namespace sim_test {

// A fake firmware: boot services whose LocateProtocol knows the PCI root
// bridge I/O protocol, or nothing at all.
class FakeFirmware {
 public:
  explicit FakeFirmware(bool hasPciRootBridge) {
    hasPciRootBridge_ = hasPciRootBridge;
    bootServices_.LocateProtocol = &FakeFirmware::Locate;
    systemTable_.BootServices = &bootServices_;
  }
  EFI_SYSTEM_TABLE *Table() { return &systemTable_; }

 private:
  static EFI_STATUS EFIAPI Locate(const EFI_GUID *protocol, void *, void **interface) {
    static const EFI_GUID kPciRootBridge = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
    static int rootBridge;
    if (hasPciRootBridge_ && memcmp(protocol, &kPciRootBridge, sizeof(EFI_GUID)) == 0) {
      *interface = &rootBridge;
      return EFI_SUCCESS;
    }
    *interface = nullptr;
    return EFI_NOT_FOUND;
  }
  static inline bool hasPciRootBridge_ = false;
  EFI_BOOT_SERVICES bootServices_ = {};
  EFI_SYSTEM_TABLE systemTable_ = {};
};

inline void WriteFile(const std::string &name, const std::string &bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string &name) { return std::filesystem::exists(name); }

// An NVM image file of little-endian words.
inline void WriteImage(const std::string &name, const std::vector<uint16_t> &words) {
  std::string bytes;
  for (uint16_t word : words) {
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>(word >> 8));
  }
  WriteFile(name, bytes);
}

inline std::vector<uint16_t> ReadImage(const std::string &name) {
  std::string bytes = ReadFile(name);
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                     (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return words;
}

// An image of the family's full size with word i = seed + i.
inline std::vector<uint16_t> PatternImage(uint32_t words, uint16_t seed) {
  std::vector<uint16_t> image(words);
  for (uint32_t i = 0; i < words; ++i) image[i] = static_cast<uint16_t>(seed + i);
  return image;
}

inline uint16_t WordSum(const std::vector<uint16_t> &words) {
  uint16_t sum = 0;
  for (uint16_t word : words) sum = static_cast<uint16_t>(sum + word);
  return sum;
}

inline const SimFamily &Family(const char *designation) {
  const SimFamily *family = SimFamilyByDesignation(designation);
  EXPECT_NE(family, nullptr) << designation;
  return family != nullptr ? *family : kSimFamilies[0];
}

// A "function" line of the machine file for a family's device ID.
inline std::string FunctionLine(const std::string &location, const char *designation,
                                const std::string &image, uint16_t subDevice = 0x0001) {
  char line[200];
  snprintf(line, sizeof(line), "function %s 8086 %04X 8086 %04X 01 %s\n", location.c_str(),
           Family(designation).DeviceId, subDevice, image.c_str());
  return line;
}

// Each test runs in a fresh folder with the OS layer up; the list that it
// scans into List is freed and the OS layer shut down afterwards.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillar-sdk-sim-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    ASSERT_EQ(NalInitializeOs(nullptr, firmware_.Table()), NAL_SUCCESS);
  }
  void TearDown() override {
    CudlFreeAdapterList(&List);
    NalExitOs();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  void Machine(const std::string &text) { WriteFile("SimMachine.txt", text); }

  // Scans with the tool's arguments; the status of the scan.
  NAL_STATUS Scan() { return CudlScanForAdapters(CUDL_SCAN_SUPPORTED_ONLY, 0, &List); }

  // Scans, expects at least index+1 nodes and opens the node at index.
  NAL_ADAPTER_HANDLE Open(uint32_t index = 0) {
    if (List == nullptr) {
      EXPECT_EQ(Scan(), NAL_SUCCESS);
    }
    CUDL_ADAPTER_NODE *node = CudlGetAdapterByIndex(List, index);
    EXPECT_NE(node, nullptr);
    if (node == nullptr) return nullptr;
    EXPECT_EQ(CudlInitializeAdapterByNode(CUDL_INIT_FLAGS_READ_MAC, node), NAL_SUCCESS);
    return CudlGetAdapterHandle(node);
  }

  CUDL_ADAPTER_NODE *List = nullptr;

 private:
  FakeFirmware firmware_{true};
  std::string folder_;
  std::filesystem::path previous_;
};

}  // namespace sim_test

#endif  // QUILLAR_TESTS_UNIT_SIM_TEST_SUPPORT_H
