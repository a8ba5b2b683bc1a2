// The runtime's file streams as C names them. In the UEFI image these are
// the C functions; the host tests compile the same bodies with a quillar_rt_
// prefix, over a fake shell, next to the system's C library.
#ifndef QUILLAR_PLATFORM_UEFI_STREAM_NAMES_H
#define QUILLAR_PLATFORM_UEFI_STREAM_NAMES_H

#include <stdarg.h>
#include <stddef.h>

#include "platform/uefi/runtime_names.h"

struct QuillarFile;

extern "C" {

extern QuillarFile *QRT_NAME(stdin);
extern QuillarFile *QRT_NAME(stdout);
extern QuillarFile *QRT_NAME(stderr);

QuillarFile *QRT_NAME(fopen)(const char *name, const char *mode);
int QRT_NAME(fclose)(QuillarFile *stream);
char *QRT_NAME(fgets)(char *buffer, int size, QuillarFile *stream);
size_t QRT_NAME(fread)(void *buffer, size_t size, size_t count, QuillarFile *stream);
size_t QRT_NAME(fwrite)(const void *buffer, size_t size, size_t count, QuillarFile *stream);
int QRT_NAME(fputs)(const char *text, QuillarFile *stream);
int QRT_NAME(fflush)(QuillarFile *stream);
int QRT_NAME(fseek)(QuillarFile *stream, long offset, int whence);
long QRT_NAME(ftell)(QuillarFile *stream);
int QRT_NAME(feof)(QuillarFile *stream);
int QRT_NAME(printf)(const char *format, ...);
int QRT_NAME(fprintf)(QuillarFile *stream, const char *format, ...);
int QRT_NAME(vfprintf)(QuillarFile *stream, const char *format, va_list args);

}  // extern "C"

namespace quillar_rt {

// The C exit processing of streams: flushes and closes every open stream,
// the standard ones included, and clears stdin, stdout and stderr.
void CloseAllStreams();

}  // namespace quillar_rt

#endif  // QUILLAR_PLATFORM_UEFI_STREAM_NAMES_H
