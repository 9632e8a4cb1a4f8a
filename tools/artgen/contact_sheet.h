// The contact sheet: every picture at its palette, labelled, in one PNG, and
// optional large previews of single pictures.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text.h"

namespace artgen {

struct SheetItem {
  std::string label;
  int width = 320;
  int height = 200;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};  // 6-bit values
};

void write_contact_sheet(const std::filesystem::path& path, const std::vector<SheetItem>& items,
                         const FontFace& label_font);

// The picture at 640x480 (as a 4:3 monitor shows it).
void write_preview(const std::filesystem::path& path, const SheetItem& item);

}  // namespace artgen
