// The console stream devices. Output is converted in small chunks on the
// stack; the console of the system table is looked up at every write, so a
// shell redirection that replaces it is followed.
#include "platform/uefi/console_device.h"

#include "platform/firmware/startup.h"
#include "platform/uefi/runtime_names.h"

namespace quillar_rt {
namespace {

EFI_SYSTEM_TABLE *gConsoleSystemTable = nullptr;

struct ConsoleName {
  const char *name;
  ConsoleKind kind;
};

const ConsoleName kConsoleNames[] = {
    {"stdin:", kConsoleIn},
    {"stdout:", kConsoleOut},
    {"stderr:", kConsoleError},
};

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *OutputFor(ConsoleKind kind) {
  if (gConsoleSystemTable == nullptr) {
    return nullptr;
  }
  if (kind == kConsoleError && gConsoleSystemTable->StdErr != nullptr) {
    return gConsoleSystemTable->StdErr;
  }
  return gConsoleSystemTable->ConOut;
}

}  // namespace

bool ConsoleReady() { return gConsoleSystemTable != nullptr; }

bool ConsoleByName(const char *name, ConsoleKind *kind) {
  for (const ConsoleName &entry : kConsoleNames) {
    if (QRT_NAME(strcmp)(name, entry.name) == 0) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

void ConsoleWrite(ConsoleKind kind, const char *bytes, size_t count) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *console = OutputFor(kind);
  if (console == nullptr || kind == kConsoleIn) {
    return;
  }
  CHAR16 chunk[128];
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    // Room for a carriage return, the character and the terminating zero.
    if (used + 3 > sizeof(chunk) / sizeof(chunk[0])) {
      chunk[used] = 0;
      console->OutputString(console, chunk);
      used = 0;
    }
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0) {
      continue;  // would end the firmware's string early
    }
    if (byte == '\n') {
      chunk[used++] = u'\r';
    }
    chunk[used++] = static_cast<CHAR16>(byte);
  }
  if (used > 0) {
    chunk[used] = 0;
    console->OutputString(console, chunk);
  }
}

}  // namespace quillar_rt

extern "C" EFI_STATUS EFIAPI __Cons_construct(EFI_HANDLE, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr || SystemTable->ConOut == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  quillar_rt::gConsoleSystemTable = SystemTable;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI __Cons_deconstruct(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  quillar_rt::gConsoleSystemTable = nullptr;
  return EFI_SUCCESS;
}
