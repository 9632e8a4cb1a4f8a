// Command line and key script of the hosts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/help_text.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/terminal_colour.h"
#include "host/usage_error.h"
#include "memory_probe.h"

namespace {

using host::Options;
using host::ScriptKey;
using Kind = host::ScriptKey::Kind;

// These helpers build the expected keys from seconds. Adding 0.5 before truncating rounds to the
// nearest nanosecond, so 1.55 s, slightly below 1550000000 ns as a double, still gives exactly
// 1550000000. The designated initializers must follow ScriptKey's field order.
ScriptKey ch(double t, char c) {
  return {.time_ns = static_cast<pc::time_ns>(t * 1e9 + 0.5),
          .kind = Kind::kChar,
          .code = static_cast<uint8_t>(c)};
}
ScriptKey named(double t, const char* name) {
  return {.time_ns = static_cast<pc::time_ns>(t * 1e9 + 0.5), .kind = Kind::kNamed, .name = name};
}
// Alt codes reuse the code field with kind kAltCode, so an Alt code and a plain character of the
// same value compare unequal.
ScriptKey alt(double t, uint8_t code) {
  return {.time_ns = static_cast<pc::time_ns>(t * 1e9 + 0.5), .kind = Kind::kAltCode, .code = code};
}

// A script paired with the full key list it must parse to, in order.
struct ScriptCase {
  const char* script;
  std::vector<ScriptKey> keys;
};

TEST(KeyScript, ParsesTimesNamesAndCharacters) {
  const ScriptCase cases[] = {
      {"", {}},
      {"  \n\t ", {}},
      {"@1.5 <Esc>", {named(1.5, "Esc")}},
      // The clock moves on by 0.05 s per key, across tokens.
      {"@1.5 <Enter> $220<Enter> 5<Enter>",
       {named(1.5, "Enter"), ch(1.55, '$'), ch(1.6, '2'), ch(1.65, '2'), ch(1.7, '0'),
        named(1.75, "Enter"), ch(1.8, '5'), named(1.85, "Enter")}},
      // Without "@" the clock starts at 0; a later "@" sets it again.
      {"ab @2 c", {ch(0, 'a'), ch(0.05, 'b'), ch(2, 'c')}},
      // Names anywhere in a token, any case; Alt codes; F keys.
      {"x<alt219>y<F12><f1>",
       {ch(0, 'x'), alt(0.05, 219), ch(0.1, 'y'), named(0.15, "F12"), named(0.2, "F1")}},
      {"<Alt1><Alt255>", {alt(0, 1), alt(0.05, 255)}},
      {"<Space><Backspace><Tab><Up><Down><Left><Right>",
       {named(0, "Space"), named(0.05, "Backspace"), named(0.1, "Tab"), named(0.15, "Up"),
        named(0.2, "Down"), named(0.25, "Left"), named(0.3, "Right")}},
      // A '<' that starts no name is typed as itself.
      {"a<b <>", {ch(0, 'a'), ch(0.05, '<'), ch(0.1, 'b'), ch(0.15, '<'), ch(0.2, '>')}},
      // UTF-8 is typed as code page 437.
      {"\xC3\xA9\xE2\x96\x88", {ch(0, static_cast<char>(0x82)), ch(0.05, static_cast<char>(0xDB))}},
      // Fractions past nanoseconds are dropped; "@T" equal to the last key is fine.
      {"@0.0000000019 a", {ch(0.000000001, 'a')}},
      {"@1 a @1 b", {ch(1, 'a'), ch(1, 'b')}},
  };
  // The whole vector is compared, so time, kind, code and name of every key must all match.
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(host::parse_key_script(c.script), c.keys);
  }
}

TEST(KeyScript, RejectsBadScriptsNamingTheProblem) {
  const struct {
    const char* script;
    const char* message_part;
  } cases[] = {
      {"@", "time"},
      {"@x", "'x'"},
      {"@-1", "'-1'"},
      {"@1.2.3", "'1.2.3'"},
      {"@99999999999", "'99999999999'"},
      {"<Entr>", "<Entr>"},
      {"a<Alt0>", "1..255"},
      {"<Alt256>", "1..255"},
      {"<Alt1000>", "1..255"},
      {"@2 a @1 b", "back in time"},
      {"\xFF", "UTF-8"},
      {"\xE2\x82", "UTF-8"},
      {"\x01", "no key"},
      {"\xE2\x82\xAC", "no key"},  // the euro sign is not in code page 437
      // What the message shows of the script is escaped.
      {"<\x1B]0;T\x07>", "<\\x1b]0;T\\x07>"},
      {"\xFF\xFE", "'\\xff\\xfe'"},
      {"@\x1B[2J", "'\\x1b[2J'"},
  };
  // Only a UsageError whose message contains the expected part passes. Any other exception type
  // escapes the catch and fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      host::parse_key_script(c.script);
      // ADD_FAILURE rather than FAIL lets the loop go on with the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const host::UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
    }
  }
}

// `load` must throw a usage error that names `message_part`, with 256 MB of headroom,
// and take less than 32 MB more memory on the way.
template <class Load>
void ExpectRefusedWithoutTakingMemory(Load load, const char* message_part) {
  // Inside the probe, the lambda returns normally only for the expected UsageError. A UsageError
  // with another message is rethrown unchanged, and acceptance throws "accepted". Either way the
  // probe does not complete and its failure text is shown. 256u << 20 is 268435456 bytes.
  const testutil::MemoryProbe probe = testutil::probe_memory(
      [&] {
        try {
          load();
        } catch (const host::UsageError& error) {
          if (std::string(error.what()).find(message_part) == std::string::npos) throw;
          return;
        }
        throw std::runtime_error("accepted");
      },
      256u << 20);
  EXPECT_TRUE(probe.completed) << probe.failure;
  // peak_growth_kb is in kilobytes, so 32 * 1024 is the 32 MB bound.
  EXPECT_LT(probe.peak_growth_kb, 32 * 1024);
}

// The bounds of a script, and a script far past them refused before it takes memory.
TEST(KeyScript, LongScriptsAreRefusedWithoutTakingMemory) {
  // kMaxScriptKeys - 1 characters plus one <Enter> make exactly kMaxScriptKeys keys. The first key
  // is at 0 and each later key is 0.05 s on, so the last key is at (kMaxScriptKeys - 1) * 0.05 s.
  const std::string at_key_limit = std::string(host::kMaxScriptKeys - 1, 'a') + "<Enter>";
  const std::vector<ScriptKey> keys = host::parse_key_script(at_key_limit);
  ASSERT_EQ(keys.size(), host::kMaxScriptKeys);
  EXPECT_EQ(keys.back(), named((host::kMaxScriptKeys - 1) * 0.05, "Enter"));
  // Blanks type no keys, so this script sits exactly at the byte limit while having no keys at
  // all, testing the byte bound on its own.
  const std::string blanks_at_byte_limit(host::kMaxKeyScriptBytes, ' ');
  EXPECT_TRUE(host::parse_key_script(blanks_at_byte_limit).empty());

  // The cases go one key over the limit, into the key limit while within the byte limit, one byte
  // over the byte limit, and 10 MB over it. The last must be refused before its size shows in
  // memory growth.
  const struct {
    std::string script;
    const char* message_part;
  } cases[] = {
      {at_key_limit + "a", "more than 100000 keys"},
      {std::string(host::kMaxKeyScriptBytes, 'a'), "more than 100000 keys"},
      {blanks_at_byte_limit + " ", "longer than 1048576 bytes"},
      {std::string(10'000'000, 'a'), "longer than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_part);
    ExpectRefusedWithoutTakingMemory([&] { host::parse_key_script(c.script); }, c.message_part);
  }
}

// Taking the vector by value lets tests pass braced lists of strings directly.
Options parsed(std::vector<std::string> args) {
  return host::parse_options(args);
}

TEST(HostOptions, DefaultsAreThoseOfTheVirtualPc) {
  const Options o = parsed({});
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.data_dir, std::nullopt);  // ironvalve looks for the demo's files
  // An unset data_dir still gives the machine a data folder of ".".
  EXPECT_EQ(host::machine_config(o).data_dir, ".");
  EXPECT_EQ(o.sb_port, 0x220);
  EXPECT_EQ(o.dac_port, 0x378);
  EXPECT_EQ(o.heap_kb, 560u);
  EXPECT_FALSE(o.host_clock);
  EXPECT_FALSE(o.until_ns);
  const pc::MachineConfig config = host::machine_config(o);
  EXPECT_EQ(config.sb_port, 0x220);
  EXPECT_EQ(config.dac_port, 0x378);
  EXPECT_EQ(config.heap_kb, 560u);
  EXPECT_TRUE(config.fixed_clock);
  EXPECT_EQ(config.command_line, "IRONVALV");
  EXPECT_TRUE(config.coprocessor);
  EXPECT_EQ(o.scale, 3);  // 960x720
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(host::machine_config(parsed({"--no-fpu"})).coprocessor);
}

TEST(HostOptions, EachOptionSetsItsField) {
  struct Case {
    std::vector<std::string> args;
    Options expected;
  };
  // Starts from default Options and applies one change, so comparing whole Options also proves
  // that no other field moved.
  const auto with = [](auto change) {
    Options o;
    change(o);
    return o;
  };
  // Port values are hex with or without 0x, so "240" is 0x240. "none" clears a port. Times take
  // seconds or minutes:seconds, so "1:35" is 95 s and "1:27.5" is 87.5 s. The last repeated option
  // wins: a later time replaces a scene for --until, and "--gus-port none" or "--clock fixed"
  // bring back the defaults.
  const Case cases[] = {
      {{"--headless"}, with([](Options& o) { o.headless = true; })},
      {{"--data", "d/x"}, with([](Options& o) { o.data_dir = "d/x"; })},
      {{"--data=d/y"}, with([](Options& o) { o.data_dir = "d/y"; })},
      {{"--keys", "@1 a"}, with([](Options& o) { o.keys = "@1 a"; })},
      {{"--keys-file", "k.txt"}, with([](Options& o) { o.keys_file = "k.txt"; })},
      {{"--until", "12.25"}, with([](Options& o) { o.until_ns = 12'250'000'000; })},
      {{"--until", "1:35"}, with([](Options& o) { o.until_ns = 95'000'000'000; })},
      {{"--until", "scene:18"}, with([](Options& o) { o.until_scene = 18; })},
      {{"--until", "scene:18", "--until", "20"},
       with([](Options& o) { o.until_ns = 20'000'000'000; })},
      {{"--from", "scene:17", "--until", "95"}, with([](Options& o) {
         o.from = host::ShowMoment{.scene = 17};
         o.until_ns = 95'000'000'000;
       })},
      {{"--from", "1:27.5"},
       with([](Options& o) { o.from = host::ShowMoment{.time_ns = 87'500'000'000}; })},
      {{"--chapters", "c.txt", "--record-keys", "k.txt"}, with([](Options& o) {
         o.chapters_path = "c.txt";
         o.record_keys_path = "k.txt";
       })},
      {{"--trace", "-"}, with([](Options& o) { o.trace_path = "-"; })},
      {{"--frames", "f", "--frame-range", "10:20"}, with([](Options& o) {
         // --frame-range sets both ends, only the first with "7:", or only the last with ":3", and
         // it may come before --frames.
         o.frames_dir = "f";
         o.first_frame = 10;
         o.last_frame = 20;
       })},
      {{"--frames", "f", "--frame-range", "7:"}, with([](Options& o) {
         o.frames_dir = "f";
         o.first_frame = 7;
       })},
      {{"--frame-range=:3", "--frames=f"}, with([](Options& o) {
         o.frames_dir = "f";
         o.last_frame = 3;
       })},
      {{"--wav", "out.wav"}, with([](Options& o) { o.wav_path = "out.wav"; })},
      {{"--sb-port", "240"}, with([](Options& o) { o.sb_port = 0x240; })},
      {{"--sb-port", "0x2A0", "--dac-port", "none"}, with([](Options& o) {
         o.sb_port = 0x2A0;
         o.dac_port = std::nullopt;
       })},
      {{"--sb-port", "none", "--dac-port", "3bc"}, with([](Options& o) {
         o.sb_port = std::nullopt;
         o.dac_port = 0x3BC;
       })},
      {{"--gus-port", "240"}, with([](Options& o) { o.gus_port = 0x240; })},
      {{"--gus-port", "240", "--gus-port", "none"}, Options{}},
      {{"--heap-kb", "64"}, with([](Options& o) { o.heap_kb = 64; })},
      {{"--clock", "host"}, with([](Options& o) { o.host_clock = true; })},
      {{"--clock", "fixed"}, Options{}},
      {{"--no-fpu"}, with([](Options& o) { o.no_fpu = true; })},
      {{"--version"}, with([](Options& o) { o.version = true; })},
      {{"--fullscreen", "--scale", "2"}, with([](Options& o) {
         o.fullscreen = true;
         o.scale = 2;
       })},
      {{"--scale=8"}, with([](Options& o) { o.scale = 8; })},
      // The last of a repeated option wins.
      {{"--data", "a", "--data", "b"}, with([](Options& o) { o.data_dir = "b"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(parsed(c.args), c.expected);
  }
}

TEST(HostOptions, RejectsBadOptionsNamingTheProblem) {
  // Each bad command line must throw a UsageError whose text contains message_part. Overlap errors
  // name both ports and both address ranges. Values are shown escaped, so control bytes such as
  // ESC or 0xFF appear as \x1b or \xff.
  const struct {
    std::vector<std::string> args;
    const char* message_part;
  } cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-x"}, "'-x'"},
      {{"stray"}, "'stray'"},
      {{"--data"}, "--data needs a value"},
      {{"--headless=yes"}, "takes no value"},
      {{"--until", "soon"}, "'soon'"},
      {{"--from", "scene:0"}, "scene:1 to scene:26"},
      {{"--from", "1:61"}, "'1:61'"},
      {{"--from", "30", "--until", "30"}, "--until ends the run before --from"},
      {{"--from", "scene:17", "--until", "scene:3"}, "--until ends the run before --from"},
      {{"--until", "-3"}, "'-3'"},
      {{"--frame-range", "1:2"}, "needs --frames"},
      {{"--frames", "f", "--frame-range", "5"}, "A:B"},
      {{"--frames", "f", "--frame-range", "5:2"}, "ends before"},
      {{"--frames", "f", "--frame-range", "a:2"}, "'a'"},
      {{"--sb-port", "22g"}, "'22g'"},
      {{"--sb-port", ""}, "--sb-port"},
      {{"--sb-port", "0"}, "'0'"},
      {{"--dac-port", "10000"}, "'10000'"},
      {{"--dac-port", "225"},
       "--dac-port 225 and --sb-port 220: the DAC at 225 and the Sound Blaster at 220-22F overlap"},
      {{"--gus-port", "228"}, "the wavetable card at 228-237 and the Sound Blaster at 220-22F"},
      {{"--gus-port", "278"}, "the wavetable card at 378-387 and the DAC at 378"},
      {{"--gus-port", "4g0"}, "'4g0'"},
      {{"--heap-kb", "0"}, "at least 1"},
      {{"--heap-kb", "641"}, "larger than 640"},
      {{"--heap-kb", "12k"}, "'12k'"},
      {{"--clock", "wall"}, "'wall'"},
      {{"--scale", "0"}, "at least 1"},
      {{"--scale", "9"}, "larger than 8"},
      {{"--scale", "2x"}, "'2x'"},
      {{"--no-fpu=1"}, "takes no value"},
      {{"--keys", "a", "--keys-file", "f"}, "cannot be used together"},
      // Numbers are decimal, with nothing around them; values are shown escaped.
      {{"--until", "0x10"}, "'0x10'"},
      {{"--until", " 5"}, "' 5'"},
      {{"--until", "5 "}, "'5 '"},
      {{"--until", "+5"}, "'+5'"},
      {{"--until", "1e3"}, "'1e3'"},
      {{"--heap-kb", "0x10"}, "'0x10'"},
      {{"--heap-kb", " 64"}, "' 64'"},
      {{"--heap-kb", "+64"}, "'+64'"},
      {{"--scale", "0x2"}, "'0x2'"},
      {{"--scale", "2 "}, "'2 '"},
      {{"--frames", "f", "--frame-range", "0x1:2"}, "'0x1'"},
      {{"--frames", "f", "--frame-range", "1: 2"}, "' 2'"},
      {{"--sb-port", "\x1B[2J"}, "'\\x1b[2J'"},
      {{"--clock", "\xFF"}, "'\\xff'"},
      {{"--\x1B[2J"}, "'--\\x1b[2J'"},
  };
  // As with the key scripts, ADD_FAILURE keeps the loop going, and only a UsageError is caught.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    try {
      parsed(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const host::UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
    }
  }
}

// With neither keys nor keys_file set, the script is empty. keys is parsed as text, keys_file is
// read and parsed, and a missing file is a UsageError.
TEST(HostOptions, KeyScriptComesFromTheOptionOrTheFile) {
  Options o;
  EXPECT_TRUE(host::load_key_script(o).empty());
  o.keys = "@1 <Esc>";
  EXPECT_EQ(host::load_key_script(o), std::vector<ScriptKey>{named(1, "Esc")});

  const std::string path = testing::TempDir() + "/host_options_keys.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("@2\n<Space>\n", f);
    std::fclose(f);
  }
  Options from_file;
  from_file.keys_file = path;
  EXPECT_EQ(host::load_key_script(from_file), std::vector<ScriptKey>{named(2, "Space")});
  from_file.keys_file = path + ".missing";
  EXPECT_THROW(host::load_key_script(from_file), host::UsageError);
  std::remove(path.c_str());
}

// A key file that starts with a UTF-8 byte-order mark (as some editors write it) reads
// as the same script without it; a mark anywhere else is a character no key types, and
// a NUL in the file is named in full.
TEST(HostOptions, KeyFilesSkipALeadingByteOrderMark) {
  const std::string path = testing::TempDir() + "/host_options_bom_keys.txt";
  // Binary mode writes the bytes unchanged, including the mark and the NUL.
  const auto write = [&](const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  Options o;
  o.keys_file = path;
  write("\xEF\xBB\xBF@2 <Space>");
  EXPECT_EQ(host::load_key_script(o), std::vector<ScriptKey>{named(2, "Space")});
  const struct {
    std::string text;
    const char* message_part;
  } cases[] = {
      {"@2 \xEF\xBB\xBF<Space>", "no key types"},
      {std::string("@1 ab\0cd", 8), "no key types '\\x00' in key script"},
      // The mark does not count against the size limit; the script itself does.
      {"\xEF\xBB\xBF" + std::string(host::kMaxKeyScriptBytes, ' ') + "a", "longer than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_part);
    write(c.text);
    try {
      host::load_key_script(o);
      ADD_FAILURE() << "accepted";
    } catch (const host::UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
    }
  }
  // After the three-byte mark, exactly kMaxKeyScriptBytes bytes remain and are accepted as one
  // key, so the mark is stripped before the size check.
  write("\xEF\xBB\xBF" + std::string(host::kMaxKeyScriptBytes - 1, ' ') + "a");
  EXPECT_EQ(host::load_key_script(o).size(), 1u);
  std::remove(path.c_str());
}

TEST(HostOptions, KeyFilesThatAreFoldersOrTooLongAreRefused) {
  const std::string path = testing::TempDir() + "/host_options_long_keys.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string line(999, 'a');
    // 10,000 lines of 999 characters plus a newline make 10,000,000 bytes, far past the limit.
    // Being refused within the 32 MB bound shows the file is not read whole first.
    for (int i = 0; i < 10'000; ++i) std::fprintf(f, "%s\n", line.c_str());  // 10 MB
    std::fclose(f);
  }
  const struct {
    std::string file;
    const char* message_part;
  } cases[] = {
      {testing::TempDir(), "is a folder"},
      {path, "longer than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Options o;
    o.keys_file = c.file;
    ExpectRefusedWithoutTakingMemory([&] { host::load_key_script(o); }, c.message_part);
  }
  std::remove(path.c_str());
}

// Colour needs a terminal, a NO_COLOR that is unset or empty, and a TERM other than "dumb". An
// unset TERM still allows colour.
TEST(HostTerminal, ColourOnlyOnATerminalWithoutNoColorOrDumbTerm) {
  const struct {
    bool terminal;
    const char* no_color;
    const char* term;
    bool colour;
  } cases[] = {
      {true, nullptr, "xterm-256color", true},
      {true, nullptr, nullptr, true},
      {true, "", "xterm", true},  // NO_COLOR set to nothing does not count
      {false, nullptr, "xterm", false},
      {true, "1", "xterm", false},
      {true, "yes", nullptr, false},
      {true, nullptr, "dumb", false},
      {false, "1", "dumb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal" : "pipe") + " NO_COLOR=" +
                 (c.no_color ? c.no_color : "(unset)") + " TERM=" + (c.term ? c.term : "(unset)"));
    EXPECT_EQ(host::colour_wanted(c.terminal, c.no_color, c.term), c.colour);
  }
}

// Each listed part must appear somewhere in the help text; order and layout are not checked.
TEST(HostHelp, ListsEveryOptionTheKeysTheHotKeysAndTheVideoContainers) {
  const std::string help = host::help_text();
  for (const char* part : {"--headless",
                           "--no-fpu",
                           "--fullscreen",
                           "--scale N",
                           "--version",
                           "--video FILE",
                           "Enter",
                           "Space",
                           "Esc",
                           "Alt + 2 1 9",
                           "Alt+Enter",
                           "Alt+Pause",
                           "Ctrl+F5",
                           "Alt+F5",
                           "Ctrl+F7",
                           ".mp4",
                           ".mkv",
                           ".webm",
                           "--from T",
                           "--chapters FILE",
                           "--record-keys FILE",
                           "Ctrl+Left",
                           "Ctrl+Right",
                           "Ctrl+[",
                           "Ctrl+]",
                           "scene:17"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // The version line must start with "ironvalve ", as the built executable's --version output is
  // checked for too.
  EXPECT_EQ(host::version_text().rfind("ironvalve ", 0), 0u);
}

}  // namespace
