// DOS file services over the program's data folder. Names are matched without regard
// to case, and only files directly in the folder can be opened; a symbolic link there
// opens only when it leads to a file inside the folder. An open file stays a host file:
// each read takes just the bytes asked for, so a file's size costs no memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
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
// DOS keeps sizes and positions in 32 bits: a longer host file shows its first
// 4 GB - 1 bytes.
constexpr uint64_t kMaxDosFileSize = 0xFFFFFFFF;

// DOS error codes, which the run time reports as they are.
constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorTooManyOpenFiles = 4;
constexpr uint16_t kErrorDiskRead = 100;
constexpr uint16_t kErrorFileNotOpen = 103;

// A host file descriptor, closed with its owner.
class HostFile {
 public:
  HostFile() = default;
  explicit HostFile(int fd) : fd_(fd) {}
  HostFile(HostFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFile& operator=(HostFile&& other) noexcept {
    if (this != &other) {
      close_fd();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() { close_fd(); }

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  void close_fd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

struct OpenFile {
  HostFile host;
  uint32_t size = 0;  // as DOS reports it
  uint32_t position = 0;
};

struct DosFilesState {
  std::filesystem::path dir;
  std::array<OpenFile, kMaxOpenFiles> files;
  uint16_t last_error = 0;
} g_files;

OpenFile* file_of(FileHandle h) {
  const int slot = h - kFirstHandle;
  if (slot < 0 || slot >= kMaxOpenFiles || !g_files.files[slot].host.is_open()) return nullptr;
  return &g_files.files[slot];
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Only plain names: no folder part, no drive. Symbolic links are checked when the
// file is opened (inside_data_dir).
bool acceptable_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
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

// Where `path` really leads, when that is inside the data folder (or one of its
// folders); empty otherwise.
std::filesystem::path inside_data_dir(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::canonical(g_files.dir, ec);
  if (ec) return {};
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (ec) return {};
  const auto [dir_end, target_at] =
      std::mismatch(dir.begin(), dir.end(), target.begin(), target.end());
  if (dir_end != dir.end() || target_at == target.end()) return {};
  return target;
}

// Opens the file for reading when it is a regular file that stays inside the folder.
HostFile open_host_file(const std::filesystem::path& path, uint64_t& size) {
  const std::filesystem::path target = inside_data_dir(path);
  if (target.empty()) return {};
  // The target has no links left in it; one put there since would not be followed.
  HostFile file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat info {};
  if (!file.is_open() || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  size = static_cast<uint64_t>(info.st_size);
  return file;
}

// Reads up to `count` bytes at `offset`; the bytes actually read (fewer at an error).
uint32_t read_host_file(const HostFile& file, uint64_t offset, uint8_t* dst, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t got =
        ::pread(file.fd(), dst + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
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
                                      [](const OpenFile& f) { return !f.host.is_open(); });
  if (free_slot == g_files.files.end()) {
    g_files.last_error = kErrorTooManyOpenFiles;
    return kNoFile;
  }
  const std::filesystem::path path = find_in_data_dir(name);
  if (path.empty()) return kNoFile;
  uint64_t size = 0;
  HostFile host = open_host_file(path, size);
  if (!host.is_open()) return kNoFile;
  free_slot->host = std::move(host);
  free_slot->size = static_cast<uint32_t>(std::min(size, kMaxDosFileSize));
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
  const uint32_t available = f->position >= f->size ? 0 : f->size - f->position;
  const uint32_t n =
      read_host_file(f->host, f->position, static_cast<uint8_t*>(dst), std::min(count, available));
  if (n > 0) {
    f->position += n;
    charge_ns(static_cast<int64_t>(n) * costs::kDosReadPerByte_ns);
  }
  return n;
}

uint32_t dos_file_size(FileHandle h) {
  charge_ns(costs::kDosCall_ns);
  const OpenFile* f = file_of(h);
  return f == nullptr ? 0 : f->size;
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
