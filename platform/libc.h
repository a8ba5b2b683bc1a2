// The C runtime functions that the tool and the SDK stand-in call.
//
// On the host these are the system's C library. In the UEFI image they are
// our own small runtime over the firmware (platform/uefi/), which provides
// exactly the functions declared below and nothing else; code that builds
// into the image must not call anything that is not listed here.
#ifndef QUILLAR_PLATFORM_LIBC_H
#define QUILLAR_PLATFORM_LIBC_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#if !defined(QUILLAR_UEFI)

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#else  // the UEFI image's own runtime

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuillarFile FILE;
extern FILE *stdin;
extern FILE *stdout;
extern FILE *stderr;

#define EOF (-1)
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

// Formatted output: %s %c %d %i %u %x %X %p %%, flags '-', '0', '#', ' ', '+',
// a width and a precision (also '*'), and the length modifiers h, hh, l, ll, z.
// A null %s prints "(null)".
int printf(const char *format, ...);
int fprintf(FILE *stream, const char *format, ...);
int sprintf(char *buffer, const char *format, ...);
int snprintf(char *buffer, size_t size, const char *format, ...);
int vsnprintf(char *buffer, size_t size, const char *format, va_list args);
int vfprintf(FILE *stream, const char *format, va_list args);

// Formatted input: %s, %[...] (with ^ and ranges), %d, %x, %X, %u, %c, %n,
// field widths and '*' suppression.
int sscanf(const char *buffer, const char *format, ...);

// Streams on files in the shell's current directory. Modes "r", "rt", "rb",
// "w", "wt", "wb", "r+b"; bytes reach files unchanged, with no line-end
// translation.
FILE *fopen(const char *name, const char *mode);
int fclose(FILE *stream);
char *fgets(char *buffer, int size, FILE *stream);
size_t fread(void *buffer, size_t size, size_t count, FILE *stream);
size_t fwrite(const void *buffer, size_t size, size_t count, FILE *stream);
int fputs(const char *text, FILE *stream);
int fflush(FILE *stream);
int fseek(FILE *stream, long offset, int whence);
long ftell(FILE *stream);
int feof(FILE *stream);

long strtol(const char *text, char **end, int base);
unsigned long strtoul(const char *text, char **end, int base);

void *malloc(size_t size);
void *calloc(size_t count, size_t size);
void free(void *pointer);

size_t strlen(const char *text);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
int strncasecmp(const char *a, const char *b, size_t n);
char *strchr(const char *text, int c);
char *strrchr(const char *text, int c);
char *strstr(const char *text, const char *part);
char *strncpy(char *to, const char *from, size_t n);
void *memcpy(void *to, const void *from, size_t n);
void *memmove(void *to, const void *from, size_t n);
void *memset(void *to, int value, size_t n);
int memcmp(const void *a, const void *b, size_t n);

#ifdef __cplusplus
}
#endif

#endif  // QUILLAR_UEFI

#endif  // QUILLAR_PLATFORM_LIBC_H
