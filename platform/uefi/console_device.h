// The console stream devices "stdin:", "stdout:" and "stderr:" over the
// firmware's text console.
#ifndef QUILLAR_PLATFORM_UEFI_CONSOLE_DEVICE_H
#define QUILLAR_PLATFORM_UEFI_CONSOLE_DEVICE_H

#include <stddef.h>

namespace quillar_rt {

enum ConsoleKind { kConsoleIn, kConsoleOut, kConsoleError };

// True between the console library's constructor and destructor.
bool ConsoleReady();

// Finds the console device a stream name stands for ("stdin:", "stdout:",
// "stderr:"); false for any other name.
bool ConsoleByName(const char *name, ConsoleKind *kind);

// Writes 8-bit text to the console: each byte becomes the UTF-16 character of
// the same value (Latin-1), and a line feed goes out as carriage return and
// line feed. Standard error goes to the firmware's error console when it has
// one, else to the output console.
void ConsoleWrite(ConsoleKind kind, const char *bytes, size_t count);

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_CONSOLE_DEVICE_H
