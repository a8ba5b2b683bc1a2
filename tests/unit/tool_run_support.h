// Test support for running the whole tool in-process: a temporary working
// folder with the simulated machine's files, and a run of the image entry
// point on the simulated firmware with its console output captured.
#ifndef QUILLAR_TESTS_UNIT_TOOL_RUN_SUPPORT_H
#define QUILLAR_TESTS_UNIT_TOOL_RUN_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/sim_firmware.h"

namespace quillar_test {

// A fresh folder that is the current directory for the test's lifetime.
class WorkFolder {
 public:
  WorkFolder() {
    char pattern[] = "/tmp/quillar-test-XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~WorkFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  const std::string &Path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

inline void WriteText(const std::string &name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

inline std::string ReadText(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline bool FileExists(const std::string &name) { return std::filesystem::exists(name); }

// Writes an NVM image of the given number of words, all erased (0xFFFF).
inline void WriteErasedImage(const std::string &name, size_t words) {
  std::vector<char> bytes(words * 2, static_cast<char>(0xFF));
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ToolRun {
  std::string Console;
  EFI_STATUS Status;
};

// Runs the tool with the given arguments (the command name is added) on a
// simulated firmware and returns its console output and image status.
inline ToolRun RunTool(std::initializer_list<const char *> arguments,
                       const SimFirmwareConfig &config = SimFirmwareDefaults()) {
  std::vector<std::string> storage = {"Quillar.efi"};
  for (const char *argument : arguments) storage.push_back(argument);
  std::vector<char *> argv;
  for (auto &argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  const EFI_STATUS status =
      RunOnSimulatedFirmware(config, static_cast<int>(storage.size()), argv.data());
  return {testing::internal::GetCapturedStdout(), status};
}

// The three banner lines that every run of main begins with.
inline std::string Banner() {
  return "Using: Intel (R) PRO Network Connections SDK v2.42.24\n"
         "Quillar 1.11 - For E610, E830, E810, X710 series, and 10G LAN controllers\n"
         "Copyright (C) 2026 Corvantyne. All rights reserved.\n";
}

}  // namespace quillar_test

#endif  // QUILLAR_TESTS_UNIT_TOOL_RUN_SUPPORT_H
