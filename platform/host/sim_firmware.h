// A simulated UEFI firmware for the host build: a system table with boot
// services over a small protocol registry, a console that writes to standard
// output, and the shell's argument protocols on the image handle. The host
// program and the tests start the tool through it, so the same entry point
// runs as in the UEFI image.
#ifndef QUILLAR_PLATFORM_HOST_SIM_FIRMWARE_H
#define QUILLAR_PLATFORM_HOST_SIM_FIRMWARE_H

#include "platform/firmware/efi.h"

// Revision of UEFI 2.70, what the simulated firmware reports by default.
#define SIM_FIRMWARE_DEFAULT_REVISION ((2u << 16) | 70u)

enum SimShellKind {
  SIM_SHELL_PARAMETERS,      // the shell parameters protocol (a current shell)
  SIM_SHELL_INTERFACE_ONLY,  // only the older shell interface protocol
  SIM_SHELL_NONE,            // neither
};

typedef struct {
  bool NullSystemTable;
  uint32_t Revision;
  bool HasHiiDatabase;
  bool HasPciRootBridge;
  SimShellKind Shell;
  // 1-based position of a runtime library constructor that fails (0: none),
  // and the status it fails with.
  int FailingConstructor;
  EFI_STATUS ConstructorStatus;
  // 1-based position of a runtime library destructor that fails (0: none).
  int FailingDestructor;
} SimFirmwareConfig;

// A healthy firmware: current revision, HII and PCI present, a current shell.
SimFirmwareConfig SimFirmwareDefaults(void);

// Starts the image entry point on a simulated firmware with these arguments
// (argv[0] is the command name) and returns the image status.
EFI_STATUS RunOnSimulatedFirmware(const SimFirmwareConfig &config, int argc, char **argv);

// The configuration of the run in progress, for the host runtime libraries.
const SimFirmwareConfig &SimFirmwareCurrentConfig(void);

// Notes a call of a runtime library constructor ('c') or destructor ('d') at
// its 1-based position, for the host runtime libraries.
void SimFirmwareNoteLibraryCall(char kind, int position);

// The constructor and destructor calls of the latest run, in call order,
// separated by spaces: "c1 c2 ... c8 d1 ... d4" on a normal run.
const char *SimFirmwareLibraryCalls(void);

#endif  // QUILLAR_PLATFORM_HOST_SIM_FIRMWARE_H
