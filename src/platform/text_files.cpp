// Text files as the run time reads them: through a 128-byte buffer that is refilled
// with one DOS read at a time; lines end at CR, Ctrl-Z ends the text.
#include <array>
#include <map>
#include <string>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace pc {

namespace {

constexpr uint32_t kTextBufferSize = 128;
constexpr int kEndOfText = -1;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;

struct TextBuffer {
  std::array<uint8_t, kTextBufferSize> bytes{};
  uint32_t count = 0;
  uint32_t next = 0;
};

struct TextFilesState {
  std::map<FileHandle, TextBuffer> buffers;
} g_text;

// The next byte of the file without taking it, or kEndOfText at the physical end.
int peek(FileHandle h) {
  TextBuffer& b = g_text.buffers[h];
  if (b.next == b.count) {
    b.count = dos_read(h, b.bytes.data(), kTextBufferSize);
    b.next = 0;
    if (b.count == 0) return kEndOfText;
  }
  return b.bytes[b.next];
}

void take(FileHandle h) {
  ++g_text.buffers[h].next;
}

}  // namespace

void reset_text_files() {
  g_text = {};
}

FileHandle text_open_or_fail(std::string_view name, std::source_location where) {
  const FileHandle h = open_or_fail(name, where);
  g_text.buffers[h] = {};
  return h;
}

bool text_eof(FileHandle h) {
  const int ch = peek(h);
  return ch == kEndOfText || ch == kCtrlZ;
}

std::string text_read_line(FileHandle h, uint32_t max_length) {
  std::string line;
  for (;;) {
    const int ch = peek(h);
    if (ch == kEndOfText || ch == kCtrlZ) break;  // the Ctrl-Z stays: the text has ended
    take(h);
    if (ch == kCarriageReturn) {
      if (peek(h) == kLineFeed) take(h);
      break;
    }
    if (line.size() < max_length) line.push_back(static_cast<char>(ch));
  }
  return line;
}

}  // namespace pc
