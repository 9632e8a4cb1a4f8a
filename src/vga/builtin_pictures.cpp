// The built-in pictures: the title (module moon3256) and the group logo (module iv).
// Each module writes one start-up line when the program starts.
#include "platform/console.h"
#include "vga/builtin_art.h"
#include "vga/pictures.h"
#include "vga/vga_ports.h"

namespace vga {

BuiltinPicture TitlePicture() {
  return {art::kMoon3256, art::kMoon3256 + kScreenBytes};
}

BuiltinPicture LogoPicture() {
  return {art::kIv, art::kIv + kScreenBytes};
}

void InitTitlePicture() {
  pc::con_writeln("moon3256: built-in title picture loaded (Irv picture format, 320x200x256)");
}

void InitLogoPicture() {
  pc::con_writeln("iv: built-in logo picture loaded (Irv picture format, 320x200x256)");
}

}  // namespace vga
