// The simulated machine: reading "SimMachine.txt" (format in README.md beside
// this file), loading and persisting the NVM image files, writing the stats
// file, and releasing it all again.
#include "platform/libc.h"
#include "platform/sdk_sim/sim_internal.h"

// Zero-initialised as a global, so every pointer starts null and every count at 0 before any call;
// SimReleaseMachine returns the machine fields to that state but leaves the counters.
SimState gSim;

namespace {

// The memory files of SimUseMemoryFiles; apart from gSim because a session
// start resets gSim and this setting outlives sessions.
struct MemoryFiles {
  // Null means files come from the file system; SimUseMemoryFiles forces Count to 0 whenever it
  // stores a null list.
  const SimMemoryFile *Files;  // null: read the file system
  uint32_t Count;
};
MemoryFiles gMemoryFiles;

const char kMachineFile[] = "SimMachine.txt";
// Size of the line buffer: a line of up to 1022 characters plus its newline fits, and one that
// fills all 1023 bytes without a newline is rejected as too long.
const size_t kLineMax = 1024;
// A function line uses nine tokens before its name, so only the words of a long product name can
// exceed this; ParseFunction takes the name from the raw line, so dropped tokens lose nothing.
const uint32_t kMaxTokens = 16;

// Maps a fault keyword to its kind; HasWord says a word offset must follow the kind, and
// DefaultStatus applies when the line gives no status.
struct FaultKindName {
  const char *Name;
  uint32_t Kind;
  bool HasWord;
  NAL_STATUS DefaultStatus;
};

const FaultKindName kFaultKinds[] = {
    {"init", SIM_FAULT_INIT, false, NAL_INITIALIZATION_FAILED},
    {"init-status", SIM_FAULT_INIT_STATUS, false, NAL_INITIALIZATION_FAILED},
    {"vendor-info", SIM_FAULT_VENDOR_INFO, false, NAL_EEPROM_READ_FAILED},
    {"device-name", SIM_FAULT_DEVICE_NAME, false, NAL_DEVICE_NOT_SUPPORTED},
    {"read-word", SIM_FAULT_READ_WORD, true, NAL_EEPROM_READ_FAILED},
    {"write-word", SIM_FAULT_WRITE_WORD, true, NAL_EEPROM_WRITE_FAILED},
    {"read-run", SIM_FAULT_READ_RUN, false, NAL_EEPROM_READ_FAILED},
    {"write-run", SIM_FAULT_WRITE_RUN, false, NAL_EEPROM_WRITE_FAILED},
    {"checksum", SIM_FAULT_CHECKSUM, false, NAL_EEPROM_WRITE_FAILED},
    {"write-run-stops", SIM_FAULT_WRITE_RUN_STOPS, true, NAL_EEPROM_WRITE_FAILED},
};

// False for a kind that is not in the table, so SimFindFault then ignores first and count.
bool KindHasWord(uint32_t kind) {
  for (const FaultKindName &entry : kFaultKinds) {
    if (entry.Kind == kind) return entry.HasWord;
  }
  return false;
}

// Capacities of the growing arrays while the file is read.
struct Capacities {
  // Capacities live only while SimLoadMachine reads the file; afterwards the arrays are never
  // grown again, only freed.
  uint32_t Functions;
  uint32_t Controllers;
  uint32_t Faults;
  uint32_t CallFaults;
};

// A file that the stand-in reads: a memory file while they are set, else a
// file of the file system.
struct Source {
  // File is non-null for a file-system source; otherwise Bytes, Size and At describe a memory
  // file, with At as the read position.
  FILE *File;
  const uint8_t *Bytes;
  size_t Size;
  size_t At;
};

bool OpenSource(const char *name, Source *source) {
  // Zeroing first leaves File null for a memory file, so CloseSource has nothing to close and
  // ReadSource takes the memory path.
  SimZeroBytes(source, sizeof(*source));
  if (gMemoryFiles.Files == nullptr) {
    source->File = fopen(name, "rb");
    return source->File != nullptr;
  }
  // Names are compared exactly and the first match wins; a name that is not in the list fails just
  // as a missing file does.
  for (uint32_t i = 0; i < gMemoryFiles.Count; ++i) {
    if (strcmp(gMemoryFiles.Files[i].Name, name) == 0) {
      source->Bytes = gMemoryFiles.Files[i].Bytes;
      source->Size = gMemoryFiles.Files[i].Size;
      return true;
    }
  }
  return false;
}

size_t ReadSource(Source *source, uint8_t *to, size_t count) {
  if (source->File != nullptr) return fread(to, 1, count, source->File);
  // Clamps to the bytes left, so the end of a memory file behaves like fread at the end of a file.
  // Example: Size 10, At 8, count 4 copies 2 bytes and returns 2.
  if (count > source->Size - source->At) count = source->Size - source->At;
  memcpy(to, source->Bytes + source->At, count);
  source->At += count;
  return count;
}

// As fgets: at most room - 1 bytes, up to and including a newline, then a
// zero; false at the end of the file.
bool ReadLine(Source *source, char *line, size_t room) {
  if (source->File != nullptr) return fgets(line, static_cast<int>(room), source->File) != nullptr;
  if (source->At >= source->Size) return false;
  size_t length = 0;
  // length + 1 < room keeps one byte for the terminating zero, so a 1024-byte buffer receives at
  // most 1023 characters, as fgets gives.
  while (length + 1 < room && source->At < source->Size) {
    char c = static_cast<char>(source->Bytes[source->At++]);
    line[length++] = c;
    if (c == '\n') break;
  }
  line[length] = 0;
  return true;
}

void CloseSource(Source *source) {
  if (source->File != nullptr) fclose(source->File);
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The line number counts each line of the file once; the continuation pieces of a too-long line
// are not counted.
void Complain(uint32_t line, const char *what) {
  fprintf(stderr, "%s line %u: %s; line ignored\n", kMachineFile, static_cast<unsigned>(line),
          what);
}

// Hexadecimal with an optional 0x, nothing else, at most max.
bool ParseHex(const char *text, uint32_t max, uint32_t *value) {
  // "0x" alone and an empty text both fail, because no digit remains after the prefix.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  if (*text == 0) return false;
  uint64_t result = 0;
  for (; *text != 0; ++text) {
    char c = *text;
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    result = result * 16 + digit;
    // The result is 64-bit and is checked after every digit, so a value too large to fit is
    // rejected before it could wrap; leading zeros pass. *value is left untouched on failure.
    if (result > max) return false;
  }
  *value = static_cast<uint32_t>(result);
  return true;
}

// One hexadecimal part of a location, ending at the separator (or the end).
bool ParseLocationPart(const char **text, char separator, uint32_t max, uint32_t *value) {
  // A part longer than 15 characters fails. With separator 0 the part runs to the end of the text;
  // otherwise the separator must follow and is skipped.
  char part[16];
  size_t length = 0;
  const char *p = *text;
  while (*p != 0 && *p != separator) {
    if (length + 1 >= sizeof(part)) return false;
    part[length++] = *p++;
  }
  part[length] = 0;
  if (separator != 0) {
    if (*p != separator) return false;
    ++p;
  }
  *text = p;
  return ParseHex(part, max, value);
}

// "SSSS:BB:DD.F" into the first word of a NAL_DEVICE_LOCATION.
bool ParseLocation(const char *text, uint32_t *location) {
  uint32_t segment, bus, device, function;
  if (!ParseLocationPart(&text, ':', 0xFF, &segment) || !ParseLocationPart(&text, ':', 0xFF, &bus) ||
      !ParseLocationPart(&text, '.', 0x1F, &device) || !ParseLocationPart(&text, 0, 7, &function)) {
    return false;
  }
  *location = bus | (device << 8) | (function << 13) | (segment << 24);
  return true;
}

char *CopyText(const char *text, size_t length) {
  char *copy = static_cast<char *>(malloc(length + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Makes room for one more element; false when memory runs out.
bool Reserve(void **array, uint32_t *capacity, uint32_t count, size_t elementSize) {
  // Grows only once count reaches capacity, starting at 8 and then doubling (8 becomes 16 when the
  // ninth element comes); on failure the old array and capacity are kept.
  if (count < *capacity) return true;
  uint32_t larger = *capacity == 0 ? 8 : *capacity * 2;
  void *grown = malloc(static_cast<size_t>(larger) * elementSize);
  if (grown == nullptr) return false;
  if (*array != nullptr) {
    memcpy(grown, *array, static_cast<size_t>(count) * elementSize);
    free(*array);
  }
  *array = grown;
  *capacity = larger;
  return true;
}

// The controller of an image file, created at its first mention.
bool ControllerFor(const char *imageFile, Capacities *capacities, uint32_t *index) {
  // Functions that name the same image file share one controller and so one NVM.
  for (uint32_t i = 0; i < gSim.ControllerCount; ++i) {
    if (strcmp(gSim.Controllers[i].ImageFile, imageFile) == 0) {
      *index = i;
      return true;
    }
  }
  if (!Reserve(reinterpret_cast<void **>(&gSim.Controllers), &capacities->Controllers,
               gSim.ControllerCount, sizeof(SimController))) {
    return false;
  }
  SimController *controller = &gSim.Controllers[gSim.ControllerCount];
  // The new controller starts with no family, 0 words and no NVM until a supported function gives
  // it a family.
  SimZeroBytes(controller, sizeof(*controller));
  controller->ImageFile = CopyText(imageFile, strlen(imageFile));
  // ControllerCount is not increased on failure, so the half-made slot is never used.
  if (controller->ImageFile == nullptr) return false;
  *index = gSim.ControllerCount++;
  return true;
}

// "function <loc> <vendor> <device> <subvendor> <subdevice> <revision> <image> [name <text>]"
void ParseFunction(uint32_t line, char **tokens, uint32_t count, const char *raw, const char *work,
                   Capacities *capacities) {
  // Tokens 0-7 are the keyword, location, five IDs and image file; a ninth token may only be
  // "name".
  if (count < 8 || (count > 8 && strcmp(tokens[8], "name") != 0)) {
    Complain(line, "expected: function <SSSS:BB:DD.F> <vendor> <device> <subvendor> "
                   "<subdevice> <revision> <image> [name <product name>]");
    return;
  }
  SimFunction function;
  SimZeroBytes(&function, sizeof(function));
  uint32_t ids[5];
  // Vendor, device, subvendor and subdevice IDs are 16-bit; the revision is 8-bit.
  const uint32_t maxima[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF};
  if (!ParseLocation(tokens[1], &function.Location)) {
    Complain(line, "bad PCI location (SSSS:BB:DD.F, hexadecimal)");
    return;
  }
  for (uint32_t i = 0; i < 5; ++i) {
    if (!ParseHex(tokens[2 + i], maxima[i], &ids[i])) {
      Complain(line, "bad hexadecimal ID");
      return;
    }
  }
  function.VendorId = static_cast<uint16_t>(ids[0]);
  function.DeviceId = static_cast<uint16_t>(ids[1]);
  function.SubVendorId = static_cast<uint16_t>(ids[2]);
  function.SubDeviceId = static_cast<uint16_t>(ids[3]);
  function.RevisionId = static_cast<uint8_t>(ids[4]);
  // Only vendor 0x8086 can get a family; any other vendor's function stays unsupported.
  if (function.VendorId == SIM_INTEL_VENDOR_ID) {
    function.Family = SimFamilyByDeviceId(function.DeviceId);
  }
  if (count > 8) {
    // The name is the rest of the raw line after the "name" keyword.
    const char *name = raw + (tokens[8] - work) + 4;
    while (IsSpace(*name)) ++name;
    size_t length = strlen(name);
    while (length > 0 && IsSpace(name[length - 1])) --length;
    if (length == 0) {
      Complain(line, "\"name\" without a product name");
      return;
    }
    function.NameOverride = CopyText(name, length);
    // Out of memory drops the line without a message.
    if (function.NameOverride == nullptr) return;
  }
  if (!ControllerFor(tokens[7], capacities, &function.Controller) ||
      !Reserve(reinterpret_cast<void **>(&gSim.Functions), &capacities->Functions,
               gSim.FunctionCount, sizeof(SimFunction))) {
    // The function is not stored, so its name copy must be freed here; a controller created just
    // before stays without that function.
    free(function.NameOverride);
    return;
  }
  SimController *controller = &gSim.Controllers[function.Controller];
  // The first supported function decides the controller's family and NVM size; a controller whose
  // functions are all unsupported keeps 0 words and its image is never loaded.
  if (controller->Family == nullptr && function.Family != nullptr) {
    controller->Family = function.Family;
    controller->Words = function.Family->NvmWords;
  }
  gSim.Functions[gSim.FunctionCount++] = function;
}

// "fault <loc> <kind> [<word>] [<status>]"
void ParseFault(uint32_t line, char **tokens, uint32_t count, Capacities *capacities) {
  if (count < 3) {
    Complain(line, "expected: fault <SSSS:BB:DD.F> <kind> [<word>] [<status>]");
    return;
  }
  SimFault fault;
  if (!ParseLocation(tokens[1], &fault.Location)) {
    Complain(line, "bad PCI location (SSSS:BB:DD.F, hexadecimal)");
    return;
  }
  const FaultKindName *kind = nullptr;
  for (const FaultKindName &candidate : kFaultKinds) {
    // There is no break, but the names are distinct, so at most one entry matches.
    if (strcmp(candidate.Name, tokens[2]) == 0) kind = &candidate;
  }
  if (kind == nullptr) {
    Complain(line, "unknown fault kind");
    return;
  }
  fault.Kind = kind->Kind;
  fault.Word = 0;
  fault.Status = kind->DefaultStatus;
  // Index of the optional status token. Example: "fault 0000:3b:00.0 read-word 10 C86A2029" has a
  // word, so next is 4 and count 5 supplies the status; with count 4 the default status applies.
  uint32_t next = 3;
  if (kind->HasWord) {
    if (count < 4 || !ParseHex(tokens[3], 0xFFFFFFFFu, &fault.Word)) {
      Complain(line, "this fault kind needs a hexadecimal word offset");
      return;
    }
    next = 4;
  }
  if (count > next + 1) {
    Complain(line, "too many values");
    return;
  }
  if (count == next + 1 && !ParseHex(tokens[next], 0xFFFFFFFFu, &fault.Status)) {
    Complain(line, "bad hexadecimal status");
    return;
  }
  if (!Reserve(reinterpret_cast<void **>(&gSim.Faults), &capacities->Faults, gSim.FaultCount,
               sizeof(SimFault))) {
    return;
  }
  gSim.Faults[gSim.FaultCount++] = fault;
}

// "fault-call <k> [<status>]"
void ParseCallFault(uint32_t line, char **tokens, uint32_t count, Capacities *capacities) {
  SimCallFault fault;
  // Call numbers are hexadecimal and 1-based: "fault-call 10" fails the sixteenth counted call,
  // and 0 is rejected. Status stays 0 when the line gives none.
  fault.HasStatus = count == 3;
  fault.Status = 0;
  if (count < 2 || count > 3 || !ParseHex(tokens[1], 0xFFFFFFFFu, &fault.Call) ||
      fault.Call == 0 || (fault.HasStatus && !ParseHex(tokens[2], 0xFFFFFFFFu, &fault.Status))) {
    Complain(line, "expected: fault-call <k, hexadecimal, from 1> [<status>]");
    return;
  }
  if (!Reserve(reinterpret_cast<void **>(&gSim.CallFaults), &capacities->CallFaults,
               gSim.CallFaultCount, sizeof(SimCallFault))) {
    return;
  }
  gSim.CallFaults[gSim.CallFaultCount++] = fault;
}

void ParseLine(uint32_t line, char *raw, Capacities *capacities) {
  // The comment is cut in raw itself, so a product name taken from raw also ends before a '#'.
  char *comment = strchr(raw, '#');
  if (comment != nullptr) *comment = 0;
  char work[kLineMax];
  // Tokenising writes zeros into work; raw stays whole for the product name. raw came from a
  // kLineMax buffer, so the copy fits.
  memcpy(work, raw, strlen(raw) + 1);
  char *tokens[kMaxTokens];
  uint32_t count = 0;
  char *p = work;
  while (true) {
    while (IsSpace(*p)) ++p;
    if (*p == 0) break;
    if (count == kMaxTokens) break;  // only a name can be that long; it is taken from raw
    tokens[count++] = p;
    while (*p != 0 && !IsSpace(*p)) ++p;
    if (*p == 0) break;
    *p++ = 0;
  }
  // A blank or comment-only line is skipped without a message.
  if (count == 0) return;
  if (strcmp(tokens[0], "function") == 0) {
    ParseFunction(line, tokens, count, raw, work, capacities);
  } else if (strcmp(tokens[0], "fault") == 0) {
    ParseFault(line, tokens, count, capacities);
  } else if (strcmp(tokens[0], "fault-call") == 0) {
    ParseCallFault(line, tokens, count, capacities);
  } else if (strcmp(tokens[0], "stats") == 0) {
    if (count != 2) {
      Complain(line, "expected: stats <file>");
      return;
    }
    // A later stats line replaces an earlier one; if the copy fails, no stats file is written.
    free(gSim.StatsFile);
    gSim.StatsFile = CopyText(tokens[1], strlen(tokens[1]));
  } else {
    Complain(line, "unknown keyword");
  }
}

// Reads the controller's image file into memory; what the file lacks reads as
// 0xFFFF, and a missing file is an erased NVM.
void LoadImage(SimController *controller) {
  // Words comes from the family. If memory runs out, Words becomes 0, so the controller has an
  // empty NVM.
  controller->Nvm = static_cast<uint16_t *>(malloc(static_cast<size_t>(controller->Words) * 2));
  if (controller->Nvm == nullptr) {
    controller->Words = 0;
    return;
  }
  // Words that the file does not supply stay 0xFFFF. A missing file returns here with FileFull
  // still false, so the first persist writes the whole image.
  memset(controller->Nvm, 0xFF, static_cast<size_t>(controller->Words) * 2);  // erased words
  Source file;
  if (!OpenSource(controller->ImageFile, &file)) return;
  uint8_t bytes[1024];
  uint32_t word = 0;
  while (word < controller->Words) {
    size_t wanted = static_cast<size_t>(controller->Words - word) * 2;
    if (wanted > sizeof(bytes)) wanted = sizeof(bytes);
    size_t got = ReadSource(&file, bytes, wanted);
    // Each byte pair is a little-endian word; at most 512 words are read per pass.
    for (size_t i = 0; i + 1 < got; i += 2) {
      controller->Nvm[word++] = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    // Only the last read can return an odd count, because every request is even. Example: a file
    // of 0x34 0x12 0x56 gives Nvm[0] = 0x1234 and Nvm[1] = 0xFF56.
    if (got % 2 != 0) controller->Nvm[word] = static_cast<uint16_t>(0xFF00 | bytes[got - 1]);
    if (got < wanted) break;
  }
  // The file is full only when it supplied every word; bytes beyond the NVM size are ignored. An
  // odd trailing byte does not advance word, so such a file counts as short.
  controller->FileFull = word == controller->Words;
  CloseSource(&file);
}

}  // namespace

// The volatile byte stores cannot be merged into a call of memset, so the loop needs no runtime.
void SimZeroBytes(void *to, size_t count) {
  volatile uint8_t *bytes = static_cast<uint8_t *>(to);
  for (size_t i = 0; i < count; ++i) bytes[i] = 0;
}

void SimLoadMachine(void) {
  // Set before the file is opened, so a missing file gives an empty machine for the session rather
  // than another attempt at the next scan.
  gSim.MachineLoaded = true;
  Source file;
  if (!OpenSource(kMachineFile, &file)) return;
  Capacities capacities = {0, 0, 0, 0};
  char raw[kLineMax];
  uint32_t line = 0;
  bool continuation = false;  // the rest of a line that was too long
  while (ReadLine(&file, raw, sizeof(raw))) {
    size_t length = strlen(raw);
    // A last line without a newline is incomplete but shorter than the buffer, so it is still
    // parsed below.
    bool complete = length > 0 && raw[length - 1] == '\n';
    if (continuation) {
      continuation = !complete;
      continue;
    }
    ++line;
    // Only a line that fills the whole buffer is too long; its remaining pieces are skipped until
    // a newline ends it.
    if (!complete && length + 1 == sizeof(raw)) {
      Complain(line, "line too long");
      continuation = true;
      continue;
    }
    ParseLine(line, raw, &capacities);
  }
  CloseSource(&file);
  // Images are loaded only after every line is read, because a later function line can still give
  // a controller its family and so its size.
  for (uint32_t i = 0; i < gSim.ControllerCount; ++i) {
    if (gSim.Controllers[i].Family != nullptr) LoadImage(&gSim.Controllers[i]);
  }
}

void SimUseMemoryFiles(const SimMemoryFile *files, uint32_t count) {
  gMemoryFiles.Files = files;
  gMemoryFiles.Count = files != nullptr ? count : 0;
}

// Frees every handle record, open ones included, and clears MachineLoaded so that the next scan
// reads the machine file again; the counters and the memory-file setting are kept.
void SimReleaseMachine(void) {
  for (uint32_t i = 0; i < gSim.FunctionCount; ++i) free(gSim.Functions[i].NameOverride);
  for (uint32_t i = 0; i < gSim.ControllerCount; ++i) {
    free(gSim.Controllers[i].ImageFile);
    free(gSim.Controllers[i].Nvm);
  }
  free(gSim.Functions);
  free(gSim.Controllers);
  free(gSim.Faults);
  free(gSim.CallFaults);
  free(gSim.StatsFile);
  NAL_ADAPTER_HANDLE handle = gSim.CreatedHandles;
  while (handle != nullptr) {
    NAL_ADAPTER_HANDLE next = handle->NextCreated;
    free(handle);
    handle = next;
  }
  gSim.Functions = nullptr;
  gSim.FunctionCount = 0;
  gSim.Controllers = nullptr;
  gSim.ControllerCount = 0;
  gSim.Faults = nullptr;
  gSim.FaultCount = 0;
  gSim.CallFaults = nullptr;
  gSim.CallFaultCount = 0;
  gSim.StatsFile = nullptr;
  SimZeroBytes(gSim.OpenHandles, sizeof(gSim.OpenHandles));
  gSim.OpenCount = 0;
  gSim.CreatedHandles = nullptr;
  gSim.MachineLoaded = false;
}

// "wb" replaces any earlier stats file. Each line is an operation's SDK name and its count, in
// enum order, followed by the totals; failures to open or write are ignored.
void SimWriteStats(void) {
  if (gSim.StatsFile == nullptr) return;
  FILE *file = fopen(gSim.StatsFile, "wb");
  if (file == nullptr) return;
  for (uint32_t op = 0; op < SIM_OP_COUNT; ++op) {
    fprintf(file, "%s %u\n", SimOperationName(static_cast<SimOperation>(op)),
            static_cast<unsigned>(gSim.Calls[op]));
  }
  fprintf(file, "StatusCalls %u\n", static_cast<unsigned>(gSim.StatusCalls));
  fprintf(file, "NvmWordsRead %llu\n", static_cast<unsigned long long>(gSim.NvmWordsRead));
  fprintf(file, "NvmWordsWritten %llu\n", static_cast<unsigned long long>(gSim.NvmWordsWritten));
  fclose(file);
}

SimFunction *SimFindFunction(uint32_t location) {
  for (uint32_t i = 0; i < gSim.FunctionCount; ++i) {
    // Only the first function at a location is ever found, so a later duplicate line is
    // unreachable.
    if ((gSim.Functions[i].Location & SIM_LOCATION_MASK) == (location & SIM_LOCATION_MASK)) {
      return &gSim.Functions[i];
    }
  }
  return nullptr;
}

const SimFault *SimFindFault(const SimFunction *function, uint32_t kind, uint32_t first,
                             uint32_t count) {
  const bool hasWord = KindHasWord(kind);
  for (uint32_t i = 0; i < gSim.FaultCount; ++i) {
    const SimFault &fault = gSim.Faults[i];
    // Both locations come from ParseLocation, so they can be compared whole.
    if (fault.Location != function->Location || fault.Kind != kind) continue;
    // fault.Word - first < count avoids computing first + count, which could overflow. Example:
    // first 0x10 and count 4 cover 0x10-0x13; a fault on 0x13 matches (3 < 4), one on 0x14 does
    // not. A count of 0 never matches a word kind.
    if (!hasWord || (fault.Word >= first && fault.Word - first < count)) return &fault;
  }
  return nullptr;
}

namespace {

// Writes `count` NVM words from word `first` on at the file's position.
bool WriteWords(FILE *file, const SimController *controller, uint32_t first, uint32_t count) {
  // Callers must keep first + count within Words, since the words are read from Nvm. They are
  // written little-endian as LoadImage reads them, up to 512 words per fwrite.
  uint8_t bytes[1024];
  uint32_t done = 0;
  while (done < count) {
    uint32_t chunk = count - done;
    if (chunk > sizeof(bytes) / 2) chunk = sizeof(bytes) / 2;
    for (uint32_t i = 0; i < chunk; ++i) {
      uint16_t value = controller->Nvm[first + done + i];
      bytes[2 * i] = static_cast<uint8_t>(value);
      bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
    if (fwrite(bytes, 1, static_cast<size_t>(chunk) * 2, file) != static_cast<size_t>(chunk) * 2) {
      return false;
    }
    done += chunk;
  }
  return true;
}

// The bytes of a file shorter than the family's NVM (at most 2 * words + 1
// of them); *size 0 and null for a missing or empty file.
uint8_t *ReadShortFile(const SimController *controller, size_t *size) {
  *size = 0;
  FILE *file = fopen(controller->ImageFile, "rb");
  if (file == nullptr) return nullptr;
  // One byte more than the full size is the most that ReadShortFile reads.
  const size_t limit = static_cast<size_t>(controller->Words) * 2 + 1;
  uint8_t *bytes = static_cast<uint8_t *>(malloc(limit));
  if (bytes != nullptr) *size = fread(bytes, 1, limit, file);
  fclose(file);
  return bytes;
}

// A file shorter than the NVM is rewritten whole, at full size. Its old bytes
// are kept first: when the rewrite fails (a full disk), they are written back,
// so that a failed commit leaves the file as it was.
bool RewriteWholeImage(SimController *controller) {
  size_t oldSize = 0;
  // The old bytes must be read before the "wb" open below truncates the file.
  uint8_t *oldBytes = ReadShortFile(controller, &oldSize);
  FILE *file = fopen(controller->ImageFile, "wb");
  bool ok = file != nullptr;
  if (ok) {
    ok = WriteWords(file, controller, 0, controller->Words);
    // A failure to flush at fclose also counts as a failed write.
    ok = fclose(file) == 0 && ok;
  }
  // The restore happens only when the file was opened and so truncated; if the open failed, the
  // file is still untouched.
  if (!ok && file != nullptr) {
    FILE *restore = fopen(controller->ImageFile, "wb");
    if (restore != nullptr) {
      if (oldSize != 0) fwrite(oldBytes, 1, oldSize, restore);
      fclose(restore);
    }
  }
  free(oldBytes);
  return ok;
}

}  // namespace

bool SimPersistWords(SimController *controller, uint32_t first, uint32_t count) {
  // A file that is not full is rewritten whole, whatever first and count are; FileFull is set only
  // on success, so after a failed commit the next persist writes the whole image again.
  if (!controller->FileFull) {
    if (!RewriteWholeImage(controller)) return false;
    controller->FileFull = true;
    return true;
  }
  // "r+b" keeps the rest of the file. The byte offset is twice the word offset: first 0x3F writes
  // 2 bytes at offset 0x7E.
  FILE *file = fopen(controller->ImageFile, "r+b");
  if (file == nullptr) return false;
  bool ok = fseek(file, static_cast<long>(first) * 2, SEEK_SET) == 0 &&
            WriteWords(file, controller, first, count);
  return fclose(file) == 0 && ok;
}
