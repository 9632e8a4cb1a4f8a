// Runs every maker and writes the demo's data files.
#pragma once

#include <string>

namespace artgen {

struct GenerateOptions {
  std::string data_dir;       // the demo's data folder
  std::string generated_dir;  // sources compiled into the program
  std::string contact_sheet;  // PNG with every picture
  std::string score;          // the tune's score
  std::string greetings;      // the greetings text
  std::string font_bold;
  std::string font_condensed_bold;
  std::string font_serif_italic;
  std::string font_regular;
  std::string icons_dir;    // optional: the program's icon, as an icon theme lays it out
  std::string preview_dir;  // optional: large PNG of each picture
  std::string only;         // optional: make just this picture (for work on one)
};

void generate_all(const GenerateOptions& options);

}  // namespace artgen
