#include "vga/vga_services.h"
