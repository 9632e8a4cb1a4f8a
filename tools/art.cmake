# Placeholder until the artwork generator lands: black built-in pictures.
file(WRITE ${IRV_GENERATED_DIR}/builtin_pictures.cpp
"#include <cstdint>\nnamespace art {\nextern const uint8_t kMoon3256[64768] = {};\nextern const uint8_t kIv[64768] = {};\n}\n")
add_library(irv_builtin_pictures STATIC ${IRV_GENERATED_DIR}/builtin_pictures.cpp)
add_custom_target(irv_data)
