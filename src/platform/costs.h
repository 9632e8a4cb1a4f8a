// Virtual-time costs of the machine's operations, modelled on a 486DX2-66 with a
// local-bus VGA card. Every access the running program makes charges one of these;
// pure computation is free.
#pragma once

#include <cstdint>

namespace pc::costs {

inline constexpr int64_t kPortAccess_ns = 1000;            // IN/OUT on the ISA bus
inline constexpr int64_t kVramAccess_ns = 500;             // one byte to/from A000
inline constexpr int64_t kVramBlockPerByte_ns = 40;        // REP MOVS/STOS to display memory
inline constexpr int64_t kMemBlockPerByte_ns = 20;         // block moves in main memory
inline constexpr int64_t kTextCell_ns = 1000;              // console write of one character
inline constexpr int64_t kInterruptEntry_ns = 2000;        // INT/IRQ entry with register saves
inline constexpr int64_t kInterruptReturn_ns = 1000;       // IRET with register restores
inline constexpr int64_t kBiosModeSet_ns = 4'000'000;      // INT 10h, AH=0
inline constexpr int64_t kBiosCall_ns = 20'000;            // other INT 10h/1Ah services
inline constexpr int64_t kBiosDacBlockPerEntry_ns = 3000;  // INT 10h AX=1012h per entry
inline constexpr int64_t kDosCall_ns = 50'000;             // INT 21h file services
inline constexpr int64_t kDosReadPerByte_ns = 60;          // disk cache to memory
inline constexpr int64_t kKeyPoll_ns = 2000;               // KeyPressed / INT 16h AH=1
inline constexpr int64_t kBiosTickHandler_ns = 8000;       // the default INT 8 handler

}  // namespace pc::costs
