// The numeric co-processor: whether the machine has one, as the processor's probe
// finds it (FNINIT, then FNSTSW reads back a cleared status word only when one answers).
#pragma once

namespace pc {

bool coprocessor_present();

}  // namespace pc
