// The two screens that imitate a crash with a run-time error report.
#include "driver/exit_screens.h"
#include "driver/music_control.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "vga/vga_services.h"

namespace driver {

namespace {

// Text mode, then 40 columns in the normal colours, and the two error lines.
void FakeErrorScreen() {
  vga::SetTextMode();
  pc::con_text_mode(pc::kCo40);
  pc::con_writeln("Runtime error 151 at 3929:0482");
  pc::con_writeln("Runtime error 159 at 3956:3021");
}

}  // namespace

void CrashFlash() {
  FakeErrorScreen();
}

void PrinterJoke() {
  PauseSound();
  FakeErrorScreen();
  pc::delay_ms(2000);
  pc::con_writeln();
  pc::con_writeln("Error 159 = No Paper In The Printer...");
  pc::delay_ms(2000);
  pc::con_writeln("There is no reason to print... :-)");
  pc::delay_ms(2000);
  ResumeSound();
}

}  // namespace driver
