// The C library's string routines, as far as the image and libfdt call them.
#include <cstdint>
#include <cstring>

extern "C" {

// Measures, compares and searches terminated text byte by byte. The unbounded strlen and strcmp
// are the bounded forms with SIZE_MAX as the limit, and strchr measures the text and leaves the
// search to memchr. strnlen tests the limit before it reads, so it never touches text[limit].
size_t strnlen(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') {
    ++length;
  }
  return length;
}

size_t strlen(const char* text) { return strnlen(text, SIZE_MAX); }

int strncmp(const char* left, const char* right, size_t limit) {
  for (; limit != 0; --limit, ++left, ++right) {
    if (*left != *right || *left == '\0') {
      return static_cast<uint8_t>(*left) - static_cast<uint8_t>(*right);
    }
  }
  return 0;
}

int strcmp(const char* left, const char* right) { return strncmp(left, right, SIZE_MAX); }

char* strchr(const char* text, int character) {
  // The added 1 takes in the terminator, so a search for 0 finds it.
  return static_cast<char*>(memchr(text, character, strlen(text) + 1));
}

char* strrchr(const char* text, int character) {
  const char* last = nullptr;
  do {
    if (*text == static_cast<char>(character)) {
      last = text;
    }
  } while (*text++ != '\0');
  return const_cast<char*>(last);
}

char* strstr(const char* text, const char* wanted) {
  const size_t length = strlen(wanted);
  do {
    // An empty `wanted` has length 0 and matches at once. Near the end of `text` the comparison
    // stops at the terminator.
    if (strncmp(text, wanted, length) == 0) {
      return const_cast<char*>(text);
    }
  } while (*text++ != '\0');
  return nullptr;
}

}  // extern "C"
