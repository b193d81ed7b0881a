// Files, bytes and the folders in which tests find and leave them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * KiB;

fs::path source_path(const std::string& relative);
fs::path arm_build_path(const std::string& relative);

// A new path that ends in `name`, in a folder that goes at exit unless a test has failed.
fs::path scratch_path(const std::string& name);
fs::path scratch_file(const std::string& name, const bytes& contents);

bytes read_file(const fs::path& file);
std::string read_text(const fs::path& file);
void write_file(const fs::path& file, const bytes& contents);

bytes bytes_of(std::string_view text);
bytes words_as_bytes(const std::vector<uint32_t>& words);  // little-endian
bytes slice(const bytes& data, size_t offset, size_t size);
bytes operator+(bytes left, const bytes& right);
uint32_t word_at(const bytes& data, size_t offset);  // little-endian

// Data that packs about as well as code, has A32 calls in it, and differs from place to place.
bytes sample_data(size_t size);

// The hexadecimal number that follows the first `label` in `text`.
uint32_t hex_behind(const std::string& text, const std::string& label);

[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...);
