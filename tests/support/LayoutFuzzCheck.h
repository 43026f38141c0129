#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tidemark::test {

// The record loop over a random layout: the first input bytes describe the layout (how many
// slots, their widths, alignments and pads, the lines and the line end, strict rules, the CSV
// dialect, how the host splits the reads), the rest is the delimited input. Invariants: the fast
// path and the general path alone give the same bytes, the same error, the same position and
// detail of the failing field and the same cuts; a strict run that succeeds writes what the
// lenient run writes and that run cut nothing; a strict run that fails leaves a prefix of the
// lenient run's output; and the layout written as a layout file reads back as the same slots.
// Gives an empty string when every invariant holds, else the first one broken.
std::string checkLayoutPaths(std::span<const std::uint8_t> input);

} // namespace tidemark::test
