// A first look at a file before the player loads it: is it a module at all, one the
// player refuses, or one cut short in its sample data (which can be padded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace irvplay {

enum class FileKind {
  kModule,        // a four-channel module (its sample data may be cut short)
  kNoOrders,      // a module whose song length is 0: the loader refuses it
  kMoreChannels,  // "6CHN", "8CHN" or "FLT8": a module the player refuses
  kNotModule,     // text, a program, ...: nothing a module would hold
  kEmpty,         // no bytes at all
};

struct ModuleCheck {
  FileKind kind = FileKind::kNotModule;
  std::string signature;  // the tag of a 31-sample module or of more channels, else ""
  // A tag the player does not know ("M!K!", "4CHN") on a header that reads as a
  // 31-sample module. The loader takes such a file for the 15-sample layout, which
  // has no tag; when that fails, the tag is why.
  std::string unknown_tag;
  // The size the headers promise; 0 when the file is too short to say (cut short
  // before the end of its patterns).
  uint64_t promised_bytes = 0;
};

ModuleCheck check_module(const std::vector<char>& bytes);

}  // namespace irvplay
