// Reading the command line into option flags; nothing is printed here.
#ifndef QUILLAR_APP_OPTIONS_H
#define QUILLAR_APP_OPTIONS_H

typedef struct {
  bool Help;
  bool Version;
  bool Dump;
  bool Import;
  bool BadParameter;
  // The whole text of the last bad option, prefix included; null when none.
  const char *LastBadParameter;
} ToolOptions;

// Reads argv[1] to argv[argc-1]. An argument that does not begin with '-' or
// '/' asks for the usage; a prefix alone is ignored; otherwise only the
// character after the prefix counts: '?' usage, 'D' dump, 'I' import, 'V'
// version (either case), anything else a bad parameter.
ToolOptions ReadOptions(int argc, char **argv);

#endif  // QUILLAR_APP_OPTIONS_H
