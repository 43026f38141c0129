#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tidemark::test {

// The two directions against each other and the CSV reader against a model of RFC 4180 written
// from its rules, over a CSV input in memory with a layout picked by the first input byte (which
// also picks a third way of splitting the host reads):
// - the CSV reader's fast path and general path give the same output, error and position, for
//   every way of splitting the reads, and those are the model's: each row's values stored into
//   the slots, or at the first row of another length, error 59 at the row's first line and its
//   first missing field (one past the last slot for a long row); through a character set the
//   two paths agree as well;
// - the fixed-width file F that it writes goes back to CSV with -r, and that CSV forward again
//   gives F byte for byte;
// - where no value in F holds a double quote, 00h or 1Ah, the BASIC rules read that CSV into F
//   as well.
std::string checkRoundTrip(std::span<const std::uint8_t> input);

} // namespace tidemark::test
