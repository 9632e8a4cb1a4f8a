# Placeholder until the console-font converter lands: blank fonts.
file(WRITE ${IRV_GENERATED_DIR}/rom_fonts.cpp
"#include <cstdint>\nnamespace pc::fonts {\nextern const uint8_t kFont8x8[2048] = {};\nextern const uint8_t kFont8x16[4096] = {};\n}\n")
add_library(irv_fonts STATIC ${IRV_GENERATED_DIR}/rom_fonts.cpp)
