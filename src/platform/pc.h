// Everything the program sees of the virtual PC.
#pragma once

#include "platform/audio_out.h"
#include "platform/bios_timer.h"
#include "platform/bios_video.h"
#include "platform/console.h"
#include "platform/costs.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/gus.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/runtime.h"
#include "platform/sound_devices.h"
#include "platform/vga.h"
