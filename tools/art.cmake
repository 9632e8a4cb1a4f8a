# The artwork generator: one program, built here and run at build time, that
# writes every data file of the demo and the two built-in pictures.
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)

# Lettering fonts from Debian's fonts-dejavu-core.
set(_irv_font_dirs share/fonts/truetype/dejavu share/fonts/dejavu share/fonts/TTF)
foreach(_font Sans-Bold SansCondensed-Bold Serif-BoldItalic Sans)
  string(MAKE_C_IDENTIFIER "IRV_FONT_DEJAVU_${_font}" _var)
  string(TOUPPER ${_var} _var)
  find_file(${_var} NAMES DejaVu${_font}.ttf PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
            PATH_SUFFIXES ${_irv_font_dirs} NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${_var})
    message(FATAL_ERROR "DejaVu${_font}.ttf not found: install fonts-dejavu-core")
  endif()
endforeach()

file(GLOB _artgen_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/artgen/*.cpp)
add_executable(irv_artgen ${_artgen_sources})
target_link_libraries(irv_artgen PRIVATE Freetype::Freetype PNG::PNG)
# Same bytes on every machine: no fused multiply-add, no excess precision.
target_compile_options(irv_artgen PRIVATE -ffp-contract=off)

set(IRV_SCORE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/score)
set(_irv_pictures pr1 pr2 Test patch Quella7 Quella72 Merinda3 MadeBy MadeBy2)
set(_irv_data_files ${IRV_DATA_DIR}/Moneybag.Irv ${IRV_DATA_DIR}/FONT.PCX
    ${IRV_DATA_DIR}/greeting.s ${IRV_DATA_DIR}/irvsong.mod)
foreach(_pic ${_irv_pictures})
  list(APPEND _irv_data_files ${IRV_DATA_DIR}/${_pic}.Irv ${IRV_DATA_DIR}/${_pic}.Pal)
endforeach()
set(_irv_builtin_source ${IRV_GENERATED_DIR}/builtin_pictures.cpp)
# The program's icon in the sizes of the hicolor icon theme (tools/artgen/icon.h), laid
# out as it is installed.
set(_irv_icons)
foreach(_size 16 22 24 32 48 64 128 256)
  list(APPEND _irv_icons ${IRV_ICON_DIR}/hicolor/${_size}x${_size}/apps/ironvalve.png)
endforeach()

add_custom_command(
  OUTPUT ${_irv_data_files} ${_irv_builtin_source} ${CMAKE_BINARY_DIR}/contact-sheet.png
         ${IRV_GENERATED_DIR}/FONT.raw ${_irv_icons}
  COMMAND irv_artgen
          --data ${IRV_DATA_DIR}
          --generated ${IRV_GENERATED_DIR}
          --contact-sheet ${CMAKE_BINARY_DIR}/contact-sheet.png
          --icons ${IRV_ICON_DIR}
          --score ${IRV_SCORE_DIR}/irvsong.score
          --greetings ${IRV_SCORE_DIR}/greetings.txt
          --font-bold ${IRV_FONT_DEJAVU_SANS_BOLD}
          --font-condensed-bold ${IRV_FONT_DEJAVU_SANSCONDENSED_BOLD}
          --font-serif-italic ${IRV_FONT_DEJAVU_SERIF_BOLDITALIC}
          --font-regular ${IRV_FONT_DEJAVU_SANS}
  DEPENDS irv_artgen ${IRV_SCORE_DIR}/irvsong.score ${IRV_SCORE_DIR}/greetings.txt
  COMMENT "Generating the demo's pictures, font, greetings and tune"
  VERBATIM)

add_custom_target(irv_data DEPENDS ${_irv_data_files} ${_irv_builtin_source} ${_irv_icons})

add_library(irv_builtin_pictures STATIC ${_irv_builtin_source})
# One target runs the generator; the library only waits for it.
add_dependencies(irv_builtin_pictures irv_data)
