// DOS services: files in the current directory (names matched without regard to
// case), text files, date and time; and the BIOS real-time clock.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace pc {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// ---- raw services: failures are returned ----
FileHandle dos_open(std::string_view name);  // kNoFile when not found
bool dos_seek(FileHandle h, uint32_t position);
uint32_t dos_read(FileHandle h, void* dst, uint32_t count);  // bytes actually read
uint32_t dos_file_size(FileHandle h);
uint32_t dos_file_position(FileHandle h);
bool dos_close(FileHandle h);

// ---- as the program's run time uses them: failures end the program ----
// Reset(f): run-time error 2 when the file is missing.
FileHandle open_or_fail(std::string_view name,
                        std::source_location where = std::source_location::current());
// BlockRead of exactly `count` bytes: run-time error 100 when fewer are there.
void read_or_fail(FileHandle h, void* dst, uint32_t count,
                  std::source_location where = std::source_location::current());
// BlockRead of `count` bytes straight into display memory at `offset`: the bytes the
// file has land there even when they are too few, and then run-time error 100 follows.
void read_to_vram_or_fail(FileHandle h, uint16_t offset, uint32_t count,
                          std::source_location where = std::source_location::current());
void seek_or_fail(FileHandle h, uint32_t position,
                  std::source_location where = std::source_location::current());

// ---- text files ----
// A line ends at CR (an LF right after the CR goes with it); an LF elsewhere is an
// ordinary character; Ctrl-Z or the end of the file ends the text.
FileHandle text_open_or_fail(std::string_view name,
                             std::source_location where = std::source_location::current());
bool text_eof(FileHandle h);
// ReadLn(s) into a string of max_length: the first max_length characters of the line
// are kept and the rest of the line skipped.
std::string text_read_line(FileHandle h, uint32_t max_length);

// ---- date and time ----
struct DosDate {
  uint16_t year;
  uint8_t month, day, day_of_week;
};
struct DosTime {
  uint8_t hour, minute, second, hundredths;
};
DosDate dos_get_date();                                        // INT 21h 2Ah
bool dos_set_date(uint16_t year, uint8_t month, uint8_t day);  // 2Bh
DosTime dos_get_time();                                        // 2Ch, from the BIOS tick count
bool dos_set_time(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);  // 2Dh
// INT 1Ah 02h and 04h: the real-time clock in packed BCD, running on virtual time.
struct RtcTime {
  uint8_t hour, minute, second;  // BCD
};
struct RtcDate {
  uint8_t century, year, month, day;  // BCD
};
RtcTime rtc_read_time();
RtcDate rtc_read_date();

}  // namespace pc
