#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tidemark {

// The parameter language of terminfo strings ("%i%p1%d;%p2%dH"), so that the painter can move the
// cursor from the plain strings the terminal reports without calling into the terminfo library.

// Expands a parameterised string with up to nine integer parameters. Unknown or malformed escapes
// are dropped rather than copied, so no stray '%' reaches the terminal.
std::string expandTerminfoString(std::string_view format, std::span<const int> parameters);

// The string without its padding delays ("$<5>", "$<2*/>"): terminals reached through a
// pseudo-terminal or a network never need pad characters.
std::string terminfoStringWithoutPadding(std::string_view text);

} // namespace tidemark
