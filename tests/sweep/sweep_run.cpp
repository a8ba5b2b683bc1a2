/*
 * Runs one scenario of the fault sweep in a separate process and gathers what the run left behind.
 * RunScenario copies the scenario folder afresh, appends a stats line and one "fault-call" line
 * per fault to SimMachine.txt, then starts this program again with "--run-in". On that child side,
 * RunChild enters the folder, sends stdout and stderr to console.txt and errors.txt, runs the tool
 * on the simulated firmware and saves the SDK trace. The parent then reads the console, errors,
 * trace, StatusCalls count and every output file's state into a RunResult.
 */
#include "tests/sweep/sweep_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/host/sim_firmware.h"
#include "platform/sdk/nal_sdk.h"

namespace quillar_sweep {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FileState(const fs::path &path) {
  if (fs::is_directory(path)) return "<directory>";
  return fs::exists(path) ? ReadFile(path) : "<absent>";
}

// Pairs bytes little-endian, so bytes 0x34, 0x12 give word 0x1234; an odd trailing byte is
// dropped.
std::vector<uint16_t> Words(const std::string &bytes) {
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                     (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return words;
}

uint16_t WordAt(const std::vector<uint16_t> &image, size_t word) {
  return word < image.size() ? image[word] : 0xFFFF;
}

std::vector<std::string> OutputFiles(const SweepScenario &scenario) {
  std::vector<std::string> files = {"VPD.bin", "VPDInfo.txt", "VPDInfo2.txt"};
  for (const ImageRule &image : scenario.images) files.push_back(image.file);
  return files;
}

// A run takes well under a second, under the sanitizers too; one that is
// still going after this long hangs, and the alarm's signal ends it, so the
// sweep reports it as killed instead of waiting for it forever.
const unsigned kRunSeconds = 60;

int RunChild(const char *runDir, int argc, char **argv) {
  alarm(kRunSeconds);
  // Exit codes 120 to 122 tell which setup step failed in the child.
  if (chdir(runDir) != 0) return 120;
  if (freopen("console.txt", "w", stdout) == nullptr) return 121;
  const int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errors < 0 || dup2(errors, 2) < 0) return 122;
  ClearTrace();
  const EFI_STATUS status = RunOnSimulatedFirmware(SimFirmwareDefaults(), argc, argv);
  fflush(stdout);
  SaveTrace("trace.bin");
  // Any error status becomes 100; otherwise only the status's low byte survives, as an exit code
  // keeps eight bits.
  return EFI_ERROR(status) ? 100 : static_cast<int>(status & 0xFF);
}

namespace {

// The child is this program started afresh (fork, then exec at once), so
// that no lock of the sweep's threads is inherited.
void RunChildProcess(const fs::path &dir, const std::vector<std::string> &args, RunResult *result) {
  // The child's argv: "--run-in", the folder, then "quillar" as the tool's own argv[0] and the
  // scenario's arguments.
  std::vector<std::string> storage = {"fault_sweep", "--run-in", dir.string(), "quillar"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv("/proc/self/exe", argv.data());
    // Reached only if exec fails; _exit keeps the child from running the parent's exit handlers or
    // flushing its copied stdio buffers.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  result->exited = WIFEXITED(status);
  // A killed run, such as one ended by the alarm, gets exitCode -1 and its signal number.
  result->exitCode = result->exited ? WEXITSTATUS(status) : -1;
  result->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace

RunResult RunScenario(const SweepScenario &scenario, const fs::path &base, const std::string &tag,
                      const std::vector<uint32_t> &faults) {
  RunResult result;
  result.dir = base / (scenario.name + "-" + tag);
  // Clears the folder first, so no file of an earlier run with the same tag survives into this
  // one.
  fs::remove_all(result.dir);
  fs::copy(scenario.dir, result.dir, fs::copy_options::recursive);
  {
    // The stream is closed at the end of this block, before the child starts, so the appended
    // lines are on disk.
    std::ofstream machine(result.dir / "SimMachine.txt", std::ios::binary | std::ios::app);
    machine << "\nstats stats.txt\n";
    for (uint32_t k : faults) machine << "fault-call " << std::hex << k << std::dec << "\n";
  }
  RunChildProcess(result.dir, scenario.args, &result);
  result.console = ReadFile(result.dir / "console.txt");
  result.errors = ReadFile(result.dir / "errors.txt");
  result.trace = LoadTrace((result.dir / "trace.bin").string());
  std::istringstream stats(ReadFile(result.dir / "stats.txt"));
  std::string key;
  uint64_t value = 0;
  // Each line is a key and a number, and only StatusCalls is kept; if stats.txt is missing,
  // statusCalls stays 0.
  while (stats >> key >> value) {
    if (key == "StatusCalls") result.statusCalls = static_cast<uint32_t>(value);
  }
  for (const std::string &name : OutputFiles(scenario)) {
    result.files[name] = FileState(result.dir / name);
  }
  return result;
}

}  // namespace quillar_sweep
