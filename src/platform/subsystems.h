// Power-on reset of the services of the virtual PC that are not devices (BIOS, DOS,
// console, run time), called by Machine::reset in this order once the devices are
// wired. Each service installs its own vectors.
#pragma once

#include "platform/machine.h"

namespace pc {

void reset_bios_timer();                          // bios_timer.cpp: vector 8, DOS tick count
void reset_bios_video();                          // bios_video.cpp: the card in 80x25 text
void reset_console(const MachineConfig& config);  // console.cpp
void reset_keyboard();                            // keyboard.cpp
void reset_dos(const MachineConfig& config);      // dos_files.cpp, dos_clock.cpp
void reset_heap(const MachineConfig& config);     // heap.cpp
void reset_runtime();                             // runtime.cpp: exit chain, random seed
// Last: the DOS prompt line on the 80x25 text screen that the program starts from.
void boot_screen(const MachineConfig& config);  // console.cpp

}  // namespace pc
