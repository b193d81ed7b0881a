/*
 * Scratch files, whole-file access and byte helpers for the tests. Scratch paths share one folder
 * per process, made on first use and removed at exit unless a test failed. Words are converted in
 * the host's byte order.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <fstream>
#include <random>

namespace {

struct scratch_folder {
  fs::path path;
  int names_given = 0;
  // Fetching the singleton here completes its construction before the folder's, so it is destroyed
  // later and the destructor can still ask it for the result.
  const testing::UnitTest* tests = testing::UnitTest::GetInstance();

  scratch_folder() {
    // `mkdtemp` overwrites the six X's in place, so `pattern` then holds the real name.
    std::string pattern = fs::temp_directory_path() / "kovra-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make " + pattern);
    }
    path = pattern;
  }

  ~scratch_folder() {
    if (tests->Failed()) {
      std::printf("The files of the commands above stay in %s\n", path.c_str());
    } else {
      // Takes the error instead of an exception, which would end the program if it left a
      // destructor.
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  }
};

}  // namespace

fs::path source_path(const std::string& relative) { return fs::path(KOVRA_SOURCE_DIR) / relative; }

fs::path arm_build_path(const std::string& relative) { return source_path("build/arm") / relative; }

fs::path scratch_path(const std::string& name) {
  static scratch_folder folder;
  // The number keeps equal names apart: asking for "a" twice gives "1-a" and "2-a".
  return folder.path / (std::to_string(++folder.names_given) + "-" + name);
}

fs::path scratch_file(const std::string& name, const bytes& contents) {
  fs::path file = scratch_path(name);
  write_file(file, contents);
  return file;
}

bytes read_file(const fs::path& file) {
  bytes contents(fs::file_size(file));
  std::ifstream stream(file, std::ios::binary);
  // Throws at once if the file did not open, and later if the read comes up short.
  stream.exceptions(std::ios::failbit);
  stream.read(reinterpret_cast<char*>(contents.data()), std::ssize(contents));
  return contents;
}

std::string read_text(const fs::path& file) {
  const bytes contents = read_file(file);
  return {contents.begin(), contents.end()};
}

void write_file(const fs::path& file, const bytes& contents) {
  std::ofstream stream(file, std::ios::binary);
  stream.exceptions(std::ios::failbit | std::ios::badbit);
  stream.write(reinterpret_cast<const char*>(contents.data()), std::ssize(contents));
}

bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

bytes words_as_bytes(const std::vector<uint32_t>& words) {
  const auto* first = reinterpret_cast<const uint8_t*>(words.data());
  return {first, first + words.size() * sizeof(uint32_t)};
}

bytes slice(const bytes& data, size_t offset, size_t size) {
  if (offset + size > data.size()) {
    throw std::out_of_range(format("%zu bytes at %zu of %zu", size, offset, data.size()));
  }
  return {data.data() + offset, data.data() + offset + size};
}

bytes operator+(bytes left, const bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

uint32_t word_at(const bytes& data, size_t offset) {
  uint32_t word = 0;
  // A copy, because `offset` need not be a multiple of 4. `slice` throws if fewer than 4 bytes are
  // left.
  std::memcpy(&word, slice(data, offset, sizeof(word)).data(), sizeof(word));
  return word;
}

// The fixed seed gives the same bytes in every run. After 64 words, about half the steps repeat
// earlier words, so the data has matches to compress.
bytes sample_data(size_t size) {
  std::mt19937 random(1);
  std::vector<uint32_t> words;
  while (words.size() * 4 < size) {
    if (words.size() < 64 || random() % 2 == 0) {
      // About a quarter of the new words have the top byte 0xEB, that of an Arm BL instruction.
      words.push_back(random() % 4 == 0 ? 0xEB000000 | random() >> 8 : random());
      continue;
    }
    // Starts 1 to 4096 words back, but never before the first word.
    size_t from = words.size() - 1 - random() % std::min<size_t>(words.size(), 4096);
    for (uint32_t count = 2 + random() % 8; count != 0; --count) {
      // Copies 2 to 9 words, and may run into those just added: from the last word, it repeats
      // that word.
      words.push_back(words[from++]);
    }
  }
  // Cuts the excess of the last step; 5 bytes come from two words.
  return slice(words_as_bytes(words), 0, size);
}

uint32_t hex_behind(const std::string& text, const std::string& label) {
  // Reads up to the first character that is no hex digit. If the label is missing, `find` returns
  // npos and `substr` throws.
  return std::stoul(text.substr(text.find(label)).substr(label.size()), nullptr, 16);
}

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char* text = nullptr;
  // Allocates the text, which must be freed after the copy. Arguments follow printf's rules, so a
  // string needs `c_str()`.
  const int length = vasprintf(&text, pattern, args);
  va_end(args);
  if (length < 0) {
    throw std::bad_alloc();
  }
  std::string result(text, length);
  free(text);
  return result;
}
