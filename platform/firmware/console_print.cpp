// Print: UTF-16 text straight to the firmware console of the system table
// that the entry point received. It holds its own pointer to that table so
// that it works before any runtime library has been set up.
#include "platform/firmware/startup.h"

namespace {

EFI_SYSTEM_TABLE *gPrintSystemTable = nullptr;

// Sends one chunk to the console; the chunk is zero-terminated.
void OutputChunk(CHAR16 *chunk) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *console = gPrintSystemTable->ConOut;
  console->OutputString(console, chunk);
}

}  // namespace

extern "C" void PrintSetSystemTable(EFI_SYSTEM_TABLE *SystemTable) {
  gPrintSystemTable = SystemTable;
}

extern "C" UINTN Print(const CHAR16 *Text) {
  if (gPrintSystemTable == nullptr || gPrintSystemTable->ConOut == nullptr || Text == nullptr) {
    return 0;
  }
  // A line feed goes to the console as carriage return and line feed, as the
  // firmware console expects.
  CHAR16 chunk[128];
  size_t used = 0;
  UINTN printed = 0;
  for (const CHAR16 *p = Text; *p != 0; ++p) {
    if (used + 3 > sizeof(chunk) / sizeof(chunk[0])) {
      chunk[used] = 0;
      OutputChunk(chunk);
      used = 0;
    }
    if (*p == u'\n') {
      chunk[used++] = u'\r';
    }
    chunk[used++] = *p;
    ++printed;
  }
  chunk[used] = 0;
  OutputChunk(chunk);
  return printed;
}
