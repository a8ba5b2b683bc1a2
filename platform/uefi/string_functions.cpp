// String and memory functions of the runtime. The compiler may emit calls to
// memcpy, memset and memmove on its own (structure copies, large zeroings),
// so their bodies are plain byte loops that it cannot turn back into calls to
// themselves: the image is built freestanding, which keeps the compiler from
// recognising library idioms.
#include "platform/uefi/runtime_names.h"

namespace {

// Folds only ASCII 'A' to 'Z'; other bytes, including those above 127, come back unchanged. For
// example 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'.
unsigned char Lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

extern "C" {

size_t QRT_NAME(strlen)(const char *text) {
  size_t length = 0;
  while (text[length] != 0) {
    ++length;
  }
  return length;
}

int QRT_NAME(strcmp)(const char *a, const char *b) {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  // Bytes compare as unsigned, so 0xE9 sorts after 'a'. If b ends first, *y is 0 while *x is not,
  // which gives a positive result.
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return static_cast<int>(*x) - static_cast<int>(*y);
}

int QRT_NAME(strncmp)(const char *a, const char *b, size_t n) {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  for (size_t i = 0; i < n; ++i) {
    // Equal bytes with x[i] == 0 mean both strings ended inside the first n bytes, so the result
    // is 0.
    if (x[i] != y[i] || x[i] == 0) {
      return static_cast<int>(x[i]) - static_cast<int>(y[i]);
    }
  }
  return 0;
}

int QRT_NAME(strncasecmp)(const char *a, const char *b, size_t n) {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  for (size_t i = 0; i < n; ++i) {
    unsigned char cx = Lower(x[i]);
    unsigned char cy = Lower(y[i]);
    // The folded bytes are compared, so "ABC" against "abd" with n = 3 gives 'c' - 'd' = -1.
    if (cx != cy || cx == 0) {
      return static_cast<int>(cx) - static_cast<int>(cy);
    }
  }
  return 0;
}

char *QRT_NAME(strchr)(const char *text, int c) {
  const char wanted = static_cast<char>(c);
  for (;; ++text) {
    // The match test comes before the end test, so c == 0 returns a pointer to the terminator.
    if (*text == wanted) {
      return const_cast<char *>(text);
    }
    if (*text == 0) {
      return nullptr;
    }
  }
}

char *QRT_NAME(strrchr)(const char *text, int c) {
  const char wanted = static_cast<char>(c);
  const char *found = nullptr;
  // Walks to the terminator and keeps the last match, so every byte of the string is read.
  for (;; ++text) {
    if (*text == wanted) {
      found = text;
    }
    if (*text == 0) {
      return const_cast<char *>(found);
    }
  }
}

char *QRT_NAME(strstr)(const char *text, const char *part) {
  if (*part == 0) {
    return const_cast<char *>(text);
  }
  for (; *text != 0; ++text) {
    size_t i = 0;
    // A mismatch at text's terminator stops the loop, because part[i] is not zero there, so no
    // byte past text is read.
    while (part[i] != 0 && text[i] == part[i]) {
      ++i;
    }
    if (part[i] == 0) {
      return const_cast<char *>(text);
    }
  }
  return nullptr;
}

char *QRT_NAME(strncpy)(char *to, const char *from, size_t n) {
  size_t i = 0;
  // When from has n or more bytes, no terminator is written; shorter sources are padded with zeros
  // up to n.
  for (; i < n && from[i] != 0; ++i) {
    to[i] = from[i];
  }
  for (; i < n; ++i) {
    to[i] = 0;
  }
  return to;
}

void *QRT_NAME(memcpy)(void *to, const void *from, size_t n) {
  // The volatile stores keep this loop a plain byte loop.
  volatile unsigned char *d = static_cast<volatile unsigned char *>(to);
  const unsigned char *s = static_cast<const unsigned char *>(from);
  for (size_t i = 0; i < n; ++i) {
    d[i] = s[i];
  }
  return to;
}

void *QRT_NAME(memmove)(void *to, const void *from, size_t n) {
  volatile unsigned char *d = static_cast<volatile unsigned char *>(to);
  const unsigned char *s = static_cast<const unsigned char *>(from);
  if (d == s || n == 0) {
    return to;
  }
  // Copy backwards when the target starts inside the source.
  if (d > s && d < s + n) {
    // Example: s at 100, d at 102, n = 5. A forward copy would overwrite s[2] before reading it,
    // so the copy starts from the top, d[4] = s[4].
    for (size_t i = n; i > 0; --i) {
      d[i - 1] = s[i - 1];
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      d[i] = s[i];
    }
  }
  return to;
}

void *QRT_NAME(memset)(void *to, int value, size_t n) {
  volatile unsigned char *d = static_cast<volatile unsigned char *>(to);
  // Only the low 8 bits are used, so 0x141 fills with 0x41.
  const unsigned char byte = static_cast<unsigned char>(value);
  for (size_t i = 0; i < n; ++i) {
    d[i] = byte;
  }
  return to;
}

int QRT_NAME(memcmp)(const void *a, const void *b, size_t n) {
  const unsigned char *x = static_cast<const unsigned char *>(a);
  const unsigned char *y = static_cast<const unsigned char *>(b);
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) {
      return static_cast<int>(x[i]) - static_cast<int>(y[i]);
    }
  }
  return 0;
}

}  // extern "C"
