# The ROM fonts: the converter tools/fontgen turns the system console fonts (Debian
# package console-setup-linux) into code page 437 glyph tables compiled into irv_fonts.
find_package(ZLIB REQUIRED)

set(_irv_font_dirs /usr/share/consolefonts /usr/share/kbd/consolefonts /usr/lib/kbd/consolefonts)
find_file(IRV_FONT_8X8 NAMES Uni2-VGA8.psf.gz Uni2-VGA8.psf PATHS ${_irv_font_dirs}
          DOC "8x8 console font (PSF) for the BIOS graphics font")
find_file(IRV_FONT_8X16 NAMES Uni2-VGA16.psf.gz Uni2-VGA16.psf PATHS ${_irv_font_dirs}
          DOC "8x16 console font (PSF) for the text-mode font")
if(NOT IRV_FONT_8X8 OR NOT IRV_FONT_8X16)
  message(FATAL_ERROR
    "The console fonts Uni2-VGA8.psf.gz and Uni2-VGA16.psf.gz were not found. "
    "Install the package console-setup-linux (apt-get install console-setup-linux), "
    "or point IRV_FONT_8X8 and IRV_FONT_8X16 at PSF files.")
endif()

add_executable(irv_fontgen
  ${CMAKE_CURRENT_SOURCE_DIR}/fontgen/fontgen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fontgen/drawn_glyphs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fontgen/psf_font.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fontgen/resample.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/cp437.cpp)
target_include_directories(irv_fontgen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(irv_fontgen PRIVATE ZLIB::ZLIB)

set(_irv_rom_fonts ${IRV_GENERATED_DIR}/rom_fonts.cpp)
add_custom_command(
  OUTPUT ${_irv_rom_fonts}
  COMMAND irv_fontgen ${IRV_FONT_8X8} ${IRV_FONT_8X16} ${_irv_rom_fonts}
  DEPENDS irv_fontgen ${IRV_FONT_8X8} ${IRV_FONT_8X16}
  COMMENT "Converting the console fonts to the ROM fonts"
  VERBATIM)
add_library(irv_fonts STATIC ${_irv_rom_fonts})
target_include_directories(irv_fonts PRIVATE ${CMAKE_SOURCE_DIR}/src)
