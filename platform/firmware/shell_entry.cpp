// The runtime's shell entry, the same in both builds: it finds the argument
// vector that the shell left on the image handle and hands it to
// ShellAppMain.
#include "platform/firmware/startup.h"

namespace {

// Opens a protocol on the image handle with the image as its own agent and no controller, asking
// only for the interface. Clearing *Interface first means a failing call that leaves it untouched
// still reads as null.
EFI_STATUS OpenOnImage(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable,
                       const EFI_GUID &Guid, void **Interface) {
  *Interface = nullptr;
  return SystemTable->BootServices->OpenProtocol(ImageHandle, &Guid, Interface, ImageHandle,
                                                 nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ShellCEntryLib(EFI_HANDLE ImageHandle,
                                            EFI_SYSTEM_TABLE *SystemTable) {
  static const EFI_GUID kShellParametersGuid = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;
  static const EFI_GUID kShellInterfaceGuid = EFI_SHELL_INTERFACE_GUID;

  void *interface = nullptr;
  // The shell parameters protocol is tried first; the older shell interface is tried only when
  // that open fails or yields null.
  if (!EFI_ERROR(OpenOnImage(ImageHandle, SystemTable, kShellParametersGuid, &interface)) &&
      interface != nullptr) {
    EFI_SHELL_PARAMETERS_PROTOCOL *parameters =
        static_cast<EFI_SHELL_PARAMETERS_PROTOCOL *>(interface);
    return ShellAppMain(parameters->Argc, parameters->Argv);
  }
  if (!EFI_ERROR(OpenOnImage(ImageHandle, SystemTable, kShellInterfaceGuid, &interface)) &&
      interface != nullptr) {
    EFI_SHELL_INTERFACE *shell = static_cast<EFI_SHELL_INTERFACE *>(interface);
    return ShellAppMain(shell->Argc, shell->Argv);
  }
  // With neither protocol on the image handle the status has all 64 bits set, which EFI_ERROR
  // counts as an error.
  return ~static_cast<EFI_STATUS>(0);
}

// The fit check before each code point's bytes keeps room for the final zero, so a 0 result can
// leave a partial, unterminated prefix in the buffer; a size of 0 returns 0 even for empty text.
size_t Utf16ToUtf8(const CHAR16 *text, char *buffer, size_t size) {
  size_t used = 0;
  for (const CHAR16 *p = text; *p != 0; ++p) {
    uint32_t code = *p;
    // A surrogate pair makes one code point; a lone surrogate becomes U+FFFD.
    if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
      // A high surrogate followed by the terminator fails the test above and becomes U+FFFD.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    char bytes[4];
    size_t count;
    if (code < 0x80) {
      bytes[0] = static_cast<char>(code);
      count = 1;
    } else if (code < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (code >> 6));
      bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
      count = 2;
    } else if (code < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (code >> 12));
      bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
      count = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (code >> 18));
      bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
      count = 4;
    }
    if (used + count + 1 > size) {
      return 0;
    }
    for (size_t i = 0; i < count; ++i) {
      buffer[used++] = bytes[i];
    }
  }
  if (used + 1 > size) {
    return 0;
  }
  buffer[used++] = 0;
  return used;
}
