// The host program: runs the tool's image entry point on the simulated
// firmware with the process's arguments, in the current directory.
#include "platform/host/sim_firmware.h"

int main(int argc, char **argv) {
  const EFI_STATUS status = RunOnSimulatedFirmware(SimFirmwareDefaults(), argc, argv);
  // A process exit code holds 8 bits: a success status passes as it is (main
  // returns 0 or 3); an error status is shown as 128 plus its low 7 bits.
  if (EFI_ERROR(status)) {
    return 128 + static_cast<int>(status & 0x7F);
  }
  return static_cast<int>(status & 0xFF);
}
