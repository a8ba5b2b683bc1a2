// The simulated firmware behind the host program. Only what the tool and its
// runtime glue call is simulated; every other boot service slot stays null.
#include "platform/host/sim_firmware.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/firmware/startup.h"

namespace {

// One protocol instance in the simulated registry; lookups scan entries in the order they were
// pushed and the first match wins.
struct Registration {
  EFI_HANDLE Handle;  // null for a protocol that is only found by LocateProtocol
  EFI_GUID Guid;
  void *Interface;
};

SimFirmwareConfig gConfig;
// Filled and cleared by RunOnSimulatedFirmware; its entries point at that function's locals, so
// they are valid only while the entry point runs.
std::vector<Registration> gRegistry;
// Space-separated notes such as "c1 c2", appended by SimFirmwareNoteLibraryCall and reset at the
// start of each run.
std::string gLibraryCalls;

// Compares all 16 bytes of the two GUIDs; the struct's members fill it with no padding.
bool SameGuid(const EFI_GUID &a, const EFI_GUID &b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// The handle plays no part here, so an entry registered on the image handle is found as well as
// one with a null handle. On a miss *interface is set to null.
EFI_STATUS EFIAPI SimLocateProtocol(const EFI_GUID *protocol, void *, void **interface) {
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  for (const Registration &entry : gRegistry) {
    if (SameGuid(entry.Guid, *protocol)) {
      *interface = entry.Interface;
      return EFI_SUCCESS;
    }
  }
  *interface = nullptr;
  return EFI_NOT_FOUND;
}

// Matches handle and GUID together. On a miss *interface is left untouched and the result is
// EFI_UNSUPPORTED.
EFI_STATUS EFIAPI SimHandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol,
                                    void **interface) {
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  for (const Registration &entry : gRegistry) {
    if (entry.Handle == handle && SameGuid(entry.Guid, *protocol)) {
      *interface = entry.Interface;
      return EFI_SUCCESS;
    }
  }
  return EFI_UNSUPPORTED;
}

// The agent, controller and attributes are ignored, so every open behaves like HandleProtocol.
EFI_STATUS EFIAPI SimOpenProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, void **interface,
                                  EFI_HANDLE, EFI_HANDLE, uint32_t) {
  return SimHandleProtocol(handle, protocol, interface);
}

// The pool type is ignored; a size of 0 becomes a 1-byte allocation so that success always yields
// a non-null buffer.
EFI_STATUS EFIAPI SimAllocatePool(uint32_t, UINTN size, void **buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  *buffer = std::malloc(size == 0 ? 1 : size);
  return *buffer == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimFreePool(void *buffer) {
  std::free(buffer);
  return EFI_SUCCESS;
}

// The console: UTF-16 text goes to standard output as UTF-8. The firmware
// console's carriage returns before line feeds are dropped, so the host
// program prints plain Unix lines.
EFI_STATUS EFIAPI SimOutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, const CHAR16 *text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  std::vector<CHAR16> filtered;
  filtered.reserve(length + 1);
  for (size_t i = 0; i < length; ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone carriage return passes
    // through. At the last character text[i + 1] is the terminator.
    if (text[i] == u'\r' && text[i + 1] == u'\n') continue;
    filtered.push_back(text[i]);
  }
  filtered.push_back(0);
  // One UTF-16 unit yields at most three UTF-8 bytes and a surrogate pair four, so four bytes per
  // unit plus one always fits.
  std::vector<char> utf8(filtered.size() * 4 + 1);
  if (Utf16ToUtf8(filtered.data(), utf8.data(), utf8.size()) != 0) {
    std::fputs(utf8.data(), stdout);
    std::fflush(stdout);
  }
  return EFI_SUCCESS;
}

std::vector<CHAR16> ToUtf16(const char *text) {
  // The host's arguments are taken as UTF-8; anything else is passed byte for
  // byte.
  std::vector<CHAR16> result;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    uint32_t code = *p;
    int extra = 0;
    // Example: "é" is C3 A9; the lead keeps 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if (code >= 0xF0 && code < 0xF8) { code &= 0x07; extra = 3; }
    else if (code >= 0xE0 && code < 0xF0) { code &= 0x0F; extra = 2; }
    else if (code >= 0xC0 && code < 0xE0) { code &= 0x1F; extra = 1; }
    bool valid = true;
    for (int i = 1; i <= extra; ++i) {
      // A terminator among the expected continuation bytes fails this test, so the scan stops
      // before reading past the string.
      if ((p[i] & 0xC0) != 0x80) { valid = false; break; }
    }
    // A lead byte without its continuation bytes, a stray continuation byte or a byte from F8 up
    // becomes the code point of that byte's value.
    if (!valid) { code = *p; extra = 0; }
    for (int i = 1; i <= extra; ++i) code = (code << 6) | (p[i] & 0x3F);
    p += 1 + extra;
    // Example: U+1F600 minus 0x10000 is 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      result.push_back(static_cast<CHAR16>(0xD800 + (code >> 10)));
      result.push_back(static_cast<CHAR16>(0xDC00 + (code & 0x3FF)));
    } else {
      result.push_back(static_cast<CHAR16>(code));
    }
  }
  result.push_back(0);
  return result;
}

}  // namespace

SimFirmwareConfig SimFirmwareDefaults(void) {
  SimFirmwareConfig config;
  config.NullSystemTable = false;
  config.Revision = SIM_FIRMWARE_DEFAULT_REVISION;
  config.HasHiiDatabase = true;
  config.HasPciRootBridge = true;
  config.Shell = SIM_SHELL_PARAMETERS;
  // Zero means no constructor fails; ConstructorStatus only matters once a position is set.
  config.FailingConstructor = 0;
  config.ConstructorStatus = EFI_DEVICE_ERROR;
  config.FailingDestructor = 0;
  return config;
}

const SimFirmwareConfig &SimFirmwareCurrentConfig(void) { return gConfig; }

void SimFirmwareNoteLibraryCall(char kind, int position) {
  // No leading space before the first note.
  if (!gLibraryCalls.empty()) gLibraryCalls += ' ';
  gLibraryCalls += kind;
  gLibraryCalls += std::to_string(position);
}

const char *SimFirmwareLibraryCalls(void) { return gLibraryCalls.c_str(); }

EFI_STATUS RunOnSimulatedFirmware(const SimFirmwareConfig &config, int argc, char **argv) {
  // Each run starts from an empty registry and call log and copies the configuration, which the
  // host runtime libraries read through SimFirmwareCurrentConfig.
  gConfig = config;
  gRegistry.clear();
  gLibraryCalls.clear();

  static const EFI_GUID kHiiDatabaseGuid = EFI_HII_DATABASE_PROTOCOL_GUID;
  static const EFI_GUID kPciRootBridgeGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
  static const EFI_GUID kShellParametersGuid = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;
  static const EFI_GUID kShellInterfaceGuid = EFI_SHELL_INTERFACE_GUID;
  // These statics serve only as distinct addresses for the interfaces and the image handle; their
  // values are never read.
  static int hiiDatabase;
  static int pciRootBridge;
  static int imageHandleStorage;
  EFI_HANDLE imageHandle = &imageHandleStorage;

  // The arguments as the shell hands them over: UTF-16 strings.
  std::vector<std::vector<CHAR16>> arguments;
  // The UTF-16 copies and the pointer vector must outlive the entry point call, since both shell
  // protocols hand out argumentVector's data.
  for (int i = 0; i < argc; ++i) arguments.push_back(ToUtf16(argv[i]));
  std::vector<CHAR16 *> argumentVector;
  for (auto &argument : arguments) argumentVector.push_back(argument.data());
  argumentVector.push_back(nullptr);

  EFI_SHELL_PARAMETERS_PROTOCOL parameters = {};
  parameters.Argv = argumentVector.data();
  parameters.Argc = static_cast<UINTN>(argc);
  EFI_SHELL_INTERFACE shellInterface = {};
  shellInterface.ImageHandle = imageHandle;
  shellInterface.Argv = argumentVector.data();
  shellInterface.Argc = static_cast<UINTN>(argc);

  if (config.HasHiiDatabase) gRegistry.push_back({nullptr, kHiiDatabaseGuid, &hiiDatabase});
  if (config.HasPciRootBridge) gRegistry.push_back({nullptr, kPciRootBridgeGuid, &pciRootBridge});
  // SIM_SHELL_PARAMETERS registers both shell protocols and SIM_SHELL_INTERFACE_ONLY only the
  // older one; with SIM_SHELL_NONE neither is present and ShellCEntryLib returns all bits set.
  if (config.Shell == SIM_SHELL_PARAMETERS) {
    gRegistry.push_back({imageHandle, kShellParametersGuid, &parameters});
  }
  if (config.Shell == SIM_SHELL_PARAMETERS || config.Shell == SIM_SHELL_INTERFACE_ONLY) {
    gRegistry.push_back({imageHandle, kShellInterfaceGuid, &shellInterface});
  }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL console = {};
  console.OutputString = SimOutputString;
  EFI_BOOT_SERVICES bootServices = {};
  bootServices.Hdr.Revision = config.Revision;
  bootServices.AllocatePool = SimAllocatePool;
  bootServices.FreePool = SimFreePool;
  bootServices.HandleProtocol = SimHandleProtocol;
  bootServices.OpenProtocol = SimOpenProtocol;
  bootServices.LocateProtocol = SimLocateProtocol;
  EFI_RUNTIME_SERVICES runtimeServices = {};
  runtimeServices.Hdr.Revision = config.Revision;
  // A non-const array, because FirmwareVendor is a CHAR16 pointer.
  static CHAR16 vendor[] = u"Quillar simulated firmware";
  EFI_SYSTEM_TABLE systemTable = {};
  systemTable.Hdr.Signature = 0x5453595320494249ULL;  // "IBI SYST"
  systemTable.Hdr.Revision = config.Revision;
  systemTable.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  systemTable.FirmwareVendor = vendor;
  systemTable.ConOut = &console;
  systemTable.StdErr = &console;
  systemTable.RuntimeServices = &runtimeServices;
  systemTable.BootServices = &bootServices;

  // Flushing before the call puts any earlier host output ahead of the tool's console text.
  std::fflush(stdout);
  EFI_STATUS status =
      _ModuleEntryPoint(imageHandle, config.NullSystemTable ? nullptr : &systemTable);
  std::fflush(stdout);
  // The registry is emptied before the locals its entries point at go out of scope.
  gRegistry.clear();
  return status;
}
