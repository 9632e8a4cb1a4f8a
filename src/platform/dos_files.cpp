// DOS file services over the program's data folder. Names are matched without regard
// to case and only files directly in the folder can be opened. A file is read into
// memory when it is opened.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/costs.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/subsystems.h"
#include "platform/vga.h"

namespace pc {

namespace {

// Handles 0..4 belong to the standard devices; a program gets 15 of its own.
constexpr FileHandle kFirstHandle = 5;
constexpr int kMaxOpenFiles = 15;

// DOS error codes, which the run time reports as they are.
constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorTooManyOpenFiles = 4;
constexpr uint16_t kErrorDiskRead = 100;
constexpr uint16_t kErrorFileNotOpen = 103;

struct OpenFile {
  bool open = false;
  std::vector<uint8_t> data;
  uint32_t position = 0;
};

struct DosFilesState {
  std::filesystem::path dir;
  std::array<OpenFile, kMaxOpenFiles> files;
  uint16_t last_error = 0;
} g_files;

OpenFile* file_of(FileHandle h) {
  const int slot = h - kFirstHandle;
  if (slot < 0 || slot >= kMaxOpenFiles || !g_files.files[slot].open) return nullptr;
  return &g_files.files[slot];
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Only plain names: no folder part, no drive, no way out of the data folder.
bool acceptable_name(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// The file in the data folder whose name matches, preferring an exact match.
std::filesystem::path find_in_data_dir(std::string_view name) {
  std::vector<std::filesystem::path> matches;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(g_files.dir, ec)) {
    const std::string entry_name = entry.path().filename().string();
    if (!same_name(entry_name, name)) continue;
    if (!entry.is_regular_file(ec)) continue;
    if (entry_name == name) return entry.path();
    matches.push_back(entry.path());
  }
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

bool load_file(const std::filesystem::path& path, std::vector<uint8_t>& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

void reset_dos_files(const MachineConfig& config) {
  g_files = {};
  g_files.dir = config.data_dir;
}

void reset_dos(const MachineConfig& config) {
  reset_dos_files(config);
  reset_text_files();
  reset_dos_clock(config);
}

FileHandle dos_open(std::string_view name) {
  charge_ns(costs::kDosCall_ns);
  g_files.last_error = kErrorFileNotFound;
  if (!acceptable_name(name)) return kNoFile;
  const auto free_slot = std::find_if(g_files.files.begin(), g_files.files.end(),
                                      [](const OpenFile& f) { return !f.open; });
  if (free_slot == g_files.files.end()) {
    g_files.last_error = kErrorTooManyOpenFiles;
    return kNoFile;
  }
  const std::filesystem::path path = find_in_data_dir(name);
  if (path.empty() || !load_file(path, free_slot->data)) return kNoFile;
  free_slot->open = true;
  free_slot->position = 0;
  g_files.last_error = 0;
  return kFirstHandle + static_cast<FileHandle>(free_slot - g_files.files.begin());
}

bool dos_seek(FileHandle h, uint32_t position) {
  charge_ns(costs::kDosCall_ns);
  OpenFile* f = file_of(h);
  if (f == nullptr) return false;
  f->position = position;  // DOS lets the position pass the end; reads there get nothing
  return true;
}

uint32_t dos_read(FileHandle h, void* dst, uint32_t count) {
  charge_ns(costs::kDosCall_ns);
  OpenFile* f = file_of(h);
  if (f == nullptr) return 0;
  const uint64_t size = f->data.size();
  const uint32_t available = f->position >= size ? 0 : static_cast<uint32_t>(size - f->position);
  const uint32_t n = std::min(count, available);
  if (n > 0) {
    std::copy_n(f->data.begin() + f->position, n, static_cast<uint8_t*>(dst));
    f->position += n;
    charge_ns(static_cast<int64_t>(n) * costs::kDosReadPerByte_ns);
  }
  return n;
}

uint32_t dos_file_size(FileHandle h) {
  charge_ns(costs::kDosCall_ns);
  const OpenFile* f = file_of(h);
  return f == nullptr ? 0 : static_cast<uint32_t>(f->data.size());
}

uint32_t dos_file_position(FileHandle h) {
  charge_ns(costs::kDosCall_ns);
  const OpenFile* f = file_of(h);
  return f == nullptr ? 0 : f->position;
}

bool dos_close(FileHandle h) {
  charge_ns(costs::kDosCall_ns);
  OpenFile* f = file_of(h);
  if (f == nullptr) return false;
  *f = {};
  return true;
}

FileHandle open_or_fail(std::string_view name, std::source_location where) {
  const FileHandle h = dos_open(name);
  if (h == kNoFile) run_error(g_files.last_error, where);
  return h;
}

void read_or_fail(FileHandle h, void* dst, uint32_t count, std::source_location where) {
  if (file_of(h) == nullptr) run_error(kErrorFileNotOpen, where);
  if (dos_read(h, dst, count) != count) run_error(kErrorDiskRead, where);
}

void read_to_vram_or_fail(FileHandle h, uint16_t offset, uint32_t count,
                          std::source_location where) {
  if (file_of(h) == nullptr) run_error(kErrorFileNotOpen, where);
  std::vector<uint8_t> bytes(count);
  const uint32_t got = dos_read(h, bytes.data(), count);
  vram_write_block(offset, bytes.data(), got);
  if (got != count) run_error(kErrorDiskRead, where);
}

void seek_or_fail(FileHandle h, uint32_t position, std::source_location where) {
  if (!dos_seek(h, position)) run_error(kErrorFileNotOpen, where);
}

}  // namespace pc
