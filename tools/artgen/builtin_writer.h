// Writes the two built-in pictures as a C++ source for the program.
#pragma once

#include <filesystem>

#include "image.h"

namespace artgen {

void write_builtin_pictures(const std::filesystem::path& path, const Picture& title,
                            const Picture& logo);

}  // namespace artgen
