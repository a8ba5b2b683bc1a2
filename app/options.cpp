/*
 * Each argument is scanned once and can only set flags, never clear them, so "/d /x" sets both
 * Dump and BadParameter, and with several unknown options LastBadParameter keeps the last one.
 */
#include "app/options.h"

ToolOptions ReadOptions(int argc, char **argv) {
  ToolOptions options = {false, false, false, false, false, nullptr};
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    if (argument[0] != '-' && argument[0] != '/') {
      options.Help = true;
      continue;
    }
    switch (argument[1]) {
      case '\0':
        break;  // a prefix alone
      case '?':
        options.Help = true;
        break;
      case 'D':
      case 'd':
        options.Dump = true;
        break;
      case 'I':
      case 'i':
        options.Import = true;
        break;
      case 'V':
      case 'v':
        options.Version = true;
        break;
      default:
        options.BadParameter = true;
        options.LastBadParameter = argument;
        break;
    }
  }
  return options;
}
