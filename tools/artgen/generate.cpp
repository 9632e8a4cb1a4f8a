/*
 * generate_all loads the four font faces into Assets, creates the data and generated folders, then
 * runs each picture maker in the job table, writing its files and collecting a contact-sheet item
 * for each picture. The font sheet, greetings text, tune and icons follow, each gated by the
 * `only` option in the same way. The title and logo are never written as data files: they are held
 * in memory and handed to write_builtin_pictures, which runs only when `only` is empty, so both
 * have been made by then. The contact sheet is written last, from whatever items were collected.
 */
#include "generate.h"

#include <filesystem>
#include <functional>
#include <vector>

#include "builtin_writer.h"
#include "contact_sheet.h"
#include "file_io.h"
#include "font_sheet.h"
#include "greetings.h"
#include "icon.h"
#include "pcx_writer.h"
#include "pictures.h"
#include "tune.h"

namespace artgen {

namespace {

namespace fs = std::filesystem;

// Sets only the label, pixels and palette, so width and height keep SheetItem's own defaults; the
// font item below sets them itself.
SheetItem sheet_item(const std::string& label, const Picture& pic) {
  SheetItem item;
  item.label = label;
  item.pixels = pic.pixels;
  item.palette = pic.palette;
  return item;
}

struct PictureJob {
  const char* name;   // file name (without extension) or built-in module name
  const char* label;  // caption on the contact sheet
  std::function<Picture(const Assets&)> make;
};

}  // namespace

void generate_all(const GenerateOptions& options) {
  Assets assets;
  assets.bold = std::make_unique<FontFace>(options.font_bold);
  assets.condensed_bold = std::make_unique<FontFace>(options.font_condensed_bold);
  assets.serif_italic = std::make_unique<FontFace>(options.font_serif_italic);
  assets.regular = std::make_unique<FontFace>(options.font_regular);

  const fs::path data = options.data_dir;
  fs::create_directories(data);
  fs::create_directories(options.generated_dir);

  const std::vector<PictureJob> jobs = {
      {"pr1", "pr1 - opening card", make_pr1},
      {"pr2", "pr2 - presents", make_pr2},
      {"moon3256", "built-in title (moon3256)", make_title},
      {"iv", "built-in logo (iv)", make_logo},
      {"Test", "Test - band 0..144 cycles", make_test},
      {"patch", "patch", make_patch},
      {"Quella7", "Quella7", make_quella7},
      {"Quella72", "Quella72 - the eclipse", make_quella72},
      {"Merinda3", "Merinda3 - 64 levels", make_merinda3},
      {"Moneybag", "Moneybag - shades 1..64 (blue ramp)", make_moneybag},
      {"MadeBy", "MadeBy", make_made_by},
      {"MadeBy2", "MadeBy2", make_made_by2},
  };

  std::vector<SheetItem> sheet;
  Picture title;
  Picture logo;
  for (const PictureJob& job : jobs) {
    // `only` must match a job name exactly; for example "FONT" skips every job here and leaves
    // just the font item on the sheet.
    if (!options.only.empty() && options.only != job.name) continue;
    const Picture pic = job.make(assets);
    const std::string name = job.name;
    // The title and logo are captured for the built-in source rather than written into the data
    // folder.
    if (name == "moon3256") {
      title = pic;
    } else if (name == "iv") {
      logo = pic;
    } else if (name == "Moneybag") {
      // Moneybag gets its pixel file only, unlike the other pictures, which get a palette file as
      // well.
      write_bytes(data / "Moneybag.Irv", pic.pixels);  // no palette file
    } else {
      write_picture_pair(data, name, pic);
    }
    sheet.push_back(sheet_item(job.label, pic));
    if (!options.preview_dir.empty()) {
      fs::create_directories(options.preview_dir);
      write_preview(fs::path(options.preview_dir) / (std::string(job.name) + ".png"), sheet.back());
    }
  }
  if (options.only.empty() || options.only == "FONT") {
    const FontImage font = make_font_image();
    // The PCX keeps the 8-bit palette that make_font_image filled in.
    write_bytes(data / "FONT.PCX", encode_pcx(font.pixels, font.width, font.height, font.palette));
    // The indices and palette as drawn, for the tests to compare a decoder against.
    std::vector<uint8_t> raw = font.pixels;
    raw.insert(raw.end(), font.palette.begin(), font.palette.end());
    write_bytes(fs::path(options.generated_dir) / "FONT.raw", raw);
    SheetItem item;
    item.label = "FONT.PCX - title font (7x9 cells)";
    item.width = font.width;
    item.height = font.height;
    item.pixels = font.pixels;
    // Shifts back to 6-bit values like every Picture palette on the sheet, so 0xFC becomes 63.
    for (size_t i = 0; i < 768; ++i) item.palette[i] = static_cast<uint8_t>(font.palette[i] >> 2);
    sheet.push_back(item);
    if (!options.preview_dir.empty())
      write_preview(fs::path(options.preview_dir) / "FONT.png", item);
  }
  if (options.only.empty()) {
    write_builtin_pictures(fs::path(options.generated_dir) / "builtin_pictures.cpp", title, logo);
  }
  if (options.only.empty() || options.only == "greeting") {
    write_bytes(data / "greeting.s", make_greetings(read_text(options.greetings)));
  }
  if (options.only.empty() || options.only == "irvsong") {
    write_bytes(data / "irvsong.mod", make_tune(read_text(options.score)));
  }
  if (!options.icons_dir.empty() && (options.only.empty() || options.only == "icon")) {
    write_icons(options.icons_dir);
  }
  // Runs whatever `only` holds, so a name that matches nothing still writes a contact sheet, with
  // no items.
  write_contact_sheet(options.contact_sheet, sheet, *assets.regular);
}

}  // namespace artgen
