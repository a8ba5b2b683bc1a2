// The tool's single pass from the command line to the exit status.
#include "app/options.h"
#include "nic/adapter_list.h"
#include "nic/controller_type.h"
#include "nic/update_vpd.h"
#include "platform/firmware/startup.h"
#include "platform/libc.h"
#include "platform/sdk/nal_sdk.h"
#include "vpd/vpd_types.h"

namespace {

const char kSdkBanner[] = "Intel (R) PRO Network Connections SDK v2.42.24";
const char kProgramBanner[] =
    "Quillar 1.11 - For E610, E830, E810, X710 series, and 10G LAN controllers";
const char kCopyrightLine[] = "Copyright (C) 2026 Corvantyne. All rights reserved.";

// Only a bad command line parameter changes the exit status; a NIC that is not found, help,
// version and an update all end with 0.
const int kExitOk = 0;
const int kExitBadParameter = 3;

}  // namespace

void ShowUsage(void) {
  printf("Options:\n");
  printf("  /HELP or /?\n");
  printf("    Displays command line help.\n");
  printf("  /D\n");
  printf("    Dumps VPD structure contents to file.\n");
  printf("  /I\n");
  printf(
      "    Import VPD information (Part Number, PCB Version, and Serial Number only) from file "
      "VPDInfo.txt.\n");
  printf("  /V\n");
  printf("    Show version.\n");
  printf("\n");
}

// The options are looked at only after a NIC is found, so without a matching NIC even help is not
// shown; when several flags are set, help wins over version, version over a bad parameter, and
// only with none of them does the update run.
int VpdToolMain(int argc, char **argv) {
  const ToolOptions options = ReadOptions(argc, argv);
  CUDL_ADAPTER_NODE *listHead = nullptr;
  uint32_t nicNumber = 0;
  VpdTextFields texts;
  // Passed to UpdateVpd still all zero; nothing in this function fills it.
  memset(&texts, 0, sizeof(texts));
  int status = kExitOk;

  printf("Using: %s\n%s\n%s\n", kSdkBanner, kProgramBanner, kCopyrightLine);
  CreateNicList(&listHead);

  if (findNICfromQuillarfile(&nicNumber, &listHead) != 0) {
    printf("NIC not found.\n");
  } else {
    const int32_t controllerType = GetLANControllerName(nicNumber, &listHead);
    if (options.Help) {
      ShowUsage();
    } else if (options.Version) {
      // The banner was the version output.
    } else if (options.BadParameter) {
      printf("Error: Bad command line parameter \"%s\"\n\n", options.LastBadParameter);
      status = kExitBadParameter;
    } else {
      UpdateVpd(static_cast<uint16_t>(nicNumber), options.Dump, options.Import, texts,
                controllerType, &listHead);
    }
  }

  // The adapter list is freed and the OS layer closed on every path, whether the NIC lookup
  // succeeded or not.
  CudlFreeAdapterList(&listHead);
  NalExitOs();
  return status;
}

int QUILLAR_MAIN(int argc, char **argv) { return VpdToolMain(argc, argv); }
