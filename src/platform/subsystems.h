// Power-on reset of each part of the virtual PC, called by Machine::reset in this
// order. Each part maps its own ports and installs its own vectors.
#pragma once

#include "platform/machine.h"

namespace pc {

void reset_bios_timer();                          // bios_timer.cpp: vector 8, DOS tick count
void reset_video(const MachineConfig& config);    // vga*.cpp, bios_video.cpp
void reset_console(const MachineConfig& config);  // console.cpp
void reset_keyboard();                            // keyboard.cpp
void reset_dos(const MachineConfig& config);      // dos_files.cpp, dos_clock.cpp
void reset_heap(const MachineConfig& config);      // heap.cpp
void reset_sound_devices(const MachineConfig& config);  // sb_dsp.cpp, port_dac.cpp
void reset_runtime();                             // runtime.cpp: exit chain, random seed
// Last: the DOS prompt line on the 80x25 text screen that the program starts from.
void boot_screen(const MachineConfig& config);    // console.cpp

}  // namespace pc
