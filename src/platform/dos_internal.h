// Power-on reset of the parts of the DOS services (called by reset_dos).
#pragma once

#include "platform/machine.h"

namespace pc {

void reset_dos_files(const MachineConfig& config);  // dos_files.cpp
void reset_text_files();                            // text_files.cpp
void reset_dos_clock(const MachineConfig& config);  // dos_clock.cpp

}  // namespace pc
