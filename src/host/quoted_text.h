// Names and text from the command line or a file, quoted for a message on the
// terminal: control characters and bytes that are not UTF-8 are shown as escapes, so
// a message cannot move the cursor, change colours or be cut short by a NUL.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `text` between single quotes, with \\, \n, \t, \r and \xHH escapes for a backslash,
// control characters and invalid UTF-8 bytes.
std::string quoted_text(std::string_view text);
// The same escapes, without the quotes: for a message's free text.
std::string escaped_text(std::string_view text);

}  // namespace host
