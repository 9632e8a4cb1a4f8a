// The version the programs (ironvalve, irvplay) report with --version.
#pragma once

namespace host {

inline constexpr const char* kVersion = "1.0";

}  // namespace host
