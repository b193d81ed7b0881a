#include "efistub/text/format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "efistub/text/unicode.h"

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr char lower_case_bit = 0x20;  // the decimal digits have it already
constexpr uint32_t no_precision = UINT32_MAX;

enum class length_modifier : uint8_t { none, hh, h, l, ll };

struct conversion {
  bool left_justify = false;
  bool force_sign = false;
  bool blank_sign = false;
  bool alternate = false;
  bool zero_fill = false;
  length_modifier length = length_modifier::none;
  char type = '\0';
  uint32_t width = 0;
  uint32_t precision = no_precision;
};

struct output {
  char* buf;
  uint32_t size;
  uint32_t position;  // goes on counting when the buffer is full
};

void put(output& out, char character) {
  if (out.position < out.size) {
    out.buf[out.position] = character;
  }
  ++out.position;
}

void put_text(output& out, std::string_view text) {
  for (const char character : text) {
    put(out, character);
  }
}

// Puts as many `filler` characters as `length` falls short of `wanted`.
void pad(output& out, char filler, uint32_t length, uint32_t wanted) {
  for (; length < wanted; ++length) {
    put(out, filler);
  }
}

void open_field(output& out, const conversion& field, uint32_t length) {
  pad(out, ' ', length, field.left_justify ? 0 : field.width);
}

void close_field(output& out, const conversion& field, uint32_t length) {
  pad(out, ' ', length, field.left_justify ? field.width : 0);
}

void put_bytes_field(output& out, const conversion& field, std::string_view bytes) {
  const auto length = static_cast<uint32_t>(bytes.size());
  open_field(out, field, length);
  put_text(out, bytes);
  close_field(out, field, length);
}

void put_utf8(output& out, char32_t code_point) {
  const uint32_t length = utf8_length(code_point);
  if (length == 1) {
    put(out, static_cast<char>(code_point));
  } else if (out.position + length >= out.size) {
    put(out, '\0');  // no room for the sequence and a NUL: the text ends here
    out.position += length - 1;
  } else {
    uint32_t shift = 6 * (length - 1);
    put(out, static_cast<char>(0xFF00U >> length | code_point >> shift));
    while (shift != 0) {
      shift -= 6;
      put(out, static_cast<char>(0x80 | (code_point >> shift & 0x3F)));
    }
  }
}

// Puts as much of `text` as fits in `limit` bytes of UTF-8. The text need not be terminated there,
// so a unit is read only when there is room for what it could add.
void put_utf16_field(output& out, const conversion& field, const char16_t* text, uint32_t limit) {
  const char16_t* end = text;
  uint32_t length = 0;
  // NOLINTNEXTLINE(clang-analyzer-core.*): it loses track of `next` at this depth of calls
  while (length < limit && *end != 0 &&
         (!is_high_surrogate(*end) || limit - length >= longest_utf8_sequence)) {
    const char16_t* next = end;
    const uint32_t added = utf8_length(take_utf16_character(next));
    if (added > limit - length) {
      break;
    }
    length += added;
    end = next;
  }

  open_field(out, field, length);
  while (text < end) {
    put_utf8(out, take_utf16_character(text));
  }
  close_field(out, field, length);
}

void put_character(output& out, const conversion& field, int argument) {
  if (field.length == length_modifier::l) {
    const char16_t text[] = {static_cast<char16_t>(argument), 0};
    put_utf16_field(out, field, text, no_precision);
  } else {
    const auto byte = static_cast<char>(argument);
    put_bytes_field(out, field, {&byte, 1});
  }
}

void put_string(output& out, const conversion& field, const void* argument) {
  if (argument == nullptr) {
    static constexpr char null_text[] = "(null)";
    const uint32_t length = sizeof(null_text) - 1;
    put_bytes_field(out, field, {null_text, field.precision >= length ? length : 0});
  } else if (field.length == length_modifier::l) {
    put_utf16_field(out, field, static_cast<const char16_t*>(argument), field.precision);
  } else {
    const auto* text = static_cast<const char*>(argument);
    put_bytes_field(out, field, {text, strnlen(text, field.precision)});
  }
}

// These two divide by multiplying with a reciprocal: ARMv4 has no divide instruction.
void put_four_digits(char* end, uint32_t n) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t quotient = n * 0xCCD >> 15;  // n / 10, for n below 10000
    *--end = static_cast<char>(n + '0' - 10 * quotient);
    n = quotient;
  }
}

uint32_t put_low_four_digits(char* end, uint32_t n) {
  // n / 10000, for n below 1,128,869,999
  const auto quotient = static_cast<uint32_t>(uint64_t{n} * 0x346DC5D7 >> 43);
  put_four_digits(end, n - 10000 * quotient);
  return quotient;
}

// Stores the digits of `value` ahead of `end` and returns the first; 0 has none. The factors are
// 2^16, 2^32 and 2^48 written in base 10000, which avoids any 64-bit division.
char* store_decimal(char* end, uint64_t value) {
  const uint32_t a0 = value & 0xFFFF;
  const uint32_t a1 = value >> 16 & 0xFFFF;
  const uint32_t a2 = value >> 32 & 0xFFFF;
  const auto a3 = static_cast<uint32_t>(value >> 48);
  uint32_t carry = put_low_four_digits(end, a0 + 5536 * a1 + 7296 * a2 + 656 * a3);
  carry = put_low_four_digits(end - 4, 6 * a1 + 9496 * a2 + 7671 * a3 + carry);
  carry = put_low_four_digits(end - 8, 42 * a2 + 4749 * a3 + carry);
  carry = put_low_four_digits(end - 12, 281 * a3 + carry);
  put_four_digits(end - 16, carry);

  char* first = end - 20;
  while (first != end && *first == '0') {
    ++first;
  }
  return first;
}

char* store_power_of_two(char* end, uint64_t value, uint32_t bits, char case_bit) {
  for (; value != 0; value >>= bits) {
    *--end = static_cast<char>(hex_digits[value & ((1U << bits) - 1)] | case_bit);
  }
  return end;
}

char* store_digits(char* end, uint64_t value, char type) {
  switch (type) {
    case 'o':
      return store_power_of_two(end, value, 3, 0);
    case 'X':
      return store_power_of_two(end, value, 4, 0);
    case 'x':
      return store_power_of_two(end, value, 4, lower_case_bit);
    default:
      return store_decimal(end, value);
  }
}

// `prefix` is the sign, if there is one.
void put_number(output& out, const conversion& field, uint64_t value, const char* prefix) {
  std::array<char, 22> area;  // a 64-bit value in octal
  const char* digits = store_digits(area.end(), value, field.type);
  const auto count = static_cast<uint32_t>(area.end() - digits);
  uint32_t places = std::max(count, field.precision == no_precision ? 1 : field.precision);

  if (field.alternate && field.type == 'o' && places == count) {
    ++places;
  } else if (field.alternate && places != 0 && (field.type | lower_case_bit) == 'x') {
    prefix = field.type == 'x' ? "0x" : "0X";
  }
  const auto prefix_length = static_cast<uint32_t>(strlen(prefix));
  if (field.zero_fill && prefix_length + places < field.width) {
    places = field.width - prefix_length;
  }

  open_field(out, field, prefix_length + places);
  put_text(out, {prefix, prefix_length});
  pad(out, '0', count, places);
  put_text(out, {digits, count});
  close_field(out, field, prefix_length + places);
}

// The argument, zero-extended or sign-extended from the width that the modifier names.
uint64_t take_integer(length_modifier length, bool is_signed, va_list* args) {
  if (length == length_modifier::ll) {
    return va_arg(*args, uint64_t);
  }
  uint32_t sign_bit = 0x80000000;
  if (length == length_modifier::hh || length == length_modifier::h) {
    sign_bit = length == length_modifier::h ? 0x8000 : 0x80;
  }
  const uint64_t value = va_arg(*args, uint32_t) & (2 * sign_bit - 1);
  return is_signed ? (value ^ sign_bit) - sign_bit : value;
}

void put_signed(output& out, const conversion& field, uint64_t value) {
  if (static_cast<int64_t>(value) < 0) {
    put_number(out, field, 0 - value, "-");
  } else if (field.force_sign) {
    put_number(out, field, value, "+");
  } else {
    put_number(out, field, value, field.blank_sign ? " " : "");
  }
}

void put_pointer(output& out, conversion field, const void* pointer) {
  field.type = 'x';
  if (field.precision == no_precision) {
    field.precision = 8;
  }
  put_number(out, field, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)), "");
}

// Steps over `character` when the format goes on with it.
bool take(const char** fmt, char character) {
  if (**fmt != character) {
    return false;
  }
  ++*fmt;
  return true;
}

int read_field_number(const char** fmt, va_list* args) {
  if (take(fmt, '*')) {
    return va_arg(*args, int);
  }
  uint32_t number = 0;
  for (; **fmt >= '0' && **fmt <= '9'; ++*fmt) {
    number = number * 10 + static_cast<uint32_t>(**fmt - '0');
  }
  return static_cast<int>(number);
}

bool* flag_named(conversion& field, char character) {
  switch (character) {
    case '-':
      return &field.left_justify;
    case '+':
      return &field.force_sign;
    case ' ':
      return &field.blank_sign;
    case '#':
      return &field.alternate;
    case '0':
      return &field.zero_fill;
    default:
      return nullptr;
  }
}

// Reads from behind the '%' up to and including the conversion character.
conversion read_conversion(const char** fmt, va_list* args) {
  conversion field;
  for (; bool* flag = flag_named(field, **fmt); ++*fmt) {
    *flag = true;
  }

  const int width = read_field_number(fmt, args);
  field.left_justify |= width < 0;
  field.width = width < 0 ? 0 - static_cast<uint32_t>(width) : static_cast<uint32_t>(width);

  if (take(fmt, '.')) {
    const int precision = read_field_number(fmt, args);
    field.precision = precision < 0 ? no_precision : static_cast<uint32_t>(precision);
  }
  if (field.left_justify || field.precision != no_precision) {
    field.zero_fill = false;
  }

  if (take(fmt, 'h')) {
    field.length = take(fmt, 'h') ? length_modifier::hh : length_modifier::h;
  } else if (take(fmt, 'l')) {
    field.length = take(fmt, 'l') ? length_modifier::ll : length_modifier::l;
  }
  field.type = *(*fmt)++;
  return field;
}

// False for a conversion that the formatter doesn't have.
bool put_conversion(output& out, const conversion& field, va_list* args) {
  switch (field.type) {
    case 'c':
      put_character(out, field, va_arg(*args, int));
      return true;
    case 's':
      put_string(out, field, va_arg(*args, const void*));
      return true;
    case 'd':
    case 'i':
      put_signed(out, field, take_integer(field.length, true, args));
      return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      put_number(out, field, take_integer(field.length, false, args), "");
      return true;
    case 'p':
      put_pointer(out, field, va_arg(*args, const void*));
      return true;
    default:
      return false;
  }
}

}  // namespace

int stub_vsnprintf(char* buf, uint32_t size, const char* fmt, va_list args) {
  output out = {buf, size, 0};
  va_list rest;  // a copy, since not every ABI lets one take the address of the parameter
  va_copy(rest, args);
  while (*fmt != '\0') {
    const char character = *fmt++;
    if (character != '%' || take(&fmt, '%')) {
      put(out, character);
    } else if (!put_conversion(out, read_conversion(&fmt, &rest), &rest)) {
      break;
    }
  }
  va_end(rest);

  if (size != 0) {
    buf[std::min(out.position, size - 1)] = '\0';
  }
  return static_cast<int>(out.position);
}

int stub_snprintf(char* buf, uint32_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int length = stub_vsnprintf(buf, size, fmt, args);
  va_end(args);
  return length;
}
