#pragma once

#include <string>
#include <string_view>

namespace tidemark {

// A file name as a diagnostic shows it. A name that is UTF-8 text of printable characters stands
// as it is; one that holds a control character (an Esc, a line end, DEL, the C1 controls) or is
// not UTF-8 is quoted the way the GNU tools quote for the shell: single-quoted, with every such
// byte written as an escape in $'...' ('x'$'\n''y'). So a diagnostic is always one line, no
// terminal sequence in a name reaches the terminal, and the text pasted into a shell gives the
// name back.
std::string quoteName(std::string_view name);
// A value named in a message, in single quotes: 'x'. One that quoteName must quote comes in its
// form, quotes and all.
std::string quoteValue(std::string_view value);

} // namespace tidemark
