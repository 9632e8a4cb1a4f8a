// irv_artgen: builds every data file of the demo from code and text sources.
//
//   irv_artgen --data DIR --generated DIR --contact-sheet FILE --score FILE
//              --greetings FILE --font-bold TTF --font-condensed-bold TTF
//              --font-serif-italic TTF --font-regular TTF [--icons DIR] [--preview DIR]
//              [--only NAME]
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "assets.h"
#include "generate.h"

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) {
      std::fprintf(stderr, "irv_artgen: unexpected argument %s\n", argv[i]);
      return 2;
    }
    args[argv[i] + 2] = argv[i + 1];
  }
  try {
    artgen::GenerateOptions options;
    options.data_dir = args.at("data");
    options.generated_dir = args.at("generated");
    options.contact_sheet = args.at("contact-sheet");
    options.score = args.at("score");
    options.greetings = args.at("greetings");
    options.font_bold = args.at("font-bold");
    options.font_condensed_bold = args.at("font-condensed-bold");
    options.font_serif_italic = args.at("font-serif-italic");
    options.font_regular = args.at("font-regular");
    if (args.count("icons")) options.icons_dir = args["icons"];
    if (args.count("preview")) options.preview_dir = args["preview"];
    if (args.count("only")) options.only = args["only"];
    artgen::generate_all(options);
  } catch (const std::out_of_range&) {
    std::fprintf(stderr, "irv_artgen: missing option (see the usage in main.cpp)\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "irv_artgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
