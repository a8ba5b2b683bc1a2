// The C library functions whose bodies need no firmware (strings, memory,
// formatting into buffers, scanning, number parsing). In the UEFI image they
// carry their C names; the host tests compile the same bodies with a
// quillar_rt_ prefix so that they sit next to the system's C library and can
// be compared with it.
#ifndef QUILLAR_PLATFORM_UEFI_RUNTIME_NAMES_H
#define QUILLAR_PLATFORM_UEFI_RUNTIME_NAMES_H

#include <stdarg.h>
#include <stddef.h>

#if defined(QUILLAR_UEFI)
#define QRT_NAME(name) name
#else
#define QRT_NAME(name) quillar_rt_##name
#endif

extern "C" {

size_t QRT_NAME(strlen)(const char *text);
int QRT_NAME(strcmp)(const char *a, const char *b);
int QRT_NAME(strncmp)(const char *a, const char *b, size_t n);
int QRT_NAME(strncasecmp)(const char *a, const char *b, size_t n);
char *QRT_NAME(strchr)(const char *text, int c);
char *QRT_NAME(strrchr)(const char *text, int c);
char *QRT_NAME(strstr)(const char *text, const char *part);
char *QRT_NAME(strncpy)(char *to, const char *from, size_t n);
void *QRT_NAME(memcpy)(void *to, const void *from, size_t n);
void *QRT_NAME(memmove)(void *to, const void *from, size_t n);
void *QRT_NAME(memset)(void *to, int value, size_t n);
int QRT_NAME(memcmp)(const void *a, const void *b, size_t n);

int QRT_NAME(sprintf)(char *buffer, const char *format, ...);
int QRT_NAME(snprintf)(char *buffer, size_t size, const char *format, ...);
int QRT_NAME(vsnprintf)(char *buffer, size_t size, const char *format, va_list args);
int QRT_NAME(sscanf)(const char *buffer, const char *format, ...);
long QRT_NAME(strtol)(const char *text, char **end, int base);
unsigned long QRT_NAME(strtoul)(const char *text, char **end, int base);

}  // extern "C"

#endif  // QUILLAR_PLATFORM_UEFI_RUNTIME_NAMES_H
