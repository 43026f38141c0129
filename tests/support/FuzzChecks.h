#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tidemark::test {

// The invariants that the fuzz targets check, shared by the libFuzzer entry points and by the
// test that replays the committed seeds. Each gives an empty string when every invariant holds,
// else a description of the first one broken. The first input byte picks a third way of
// splitting the host reads; the rest is the content of the input file.

// The field reader over an in-memory file: it ends; only error 62 or 5 stops it; every value is
// at most 32,766 bytes and holds no 00h; after the end every read reports the end and the host
// sees no further read (none after a read gave 0, none past a 1Ah); reads of 512 bytes, of one
// byte and of varying sizes give the same fields; and the fields are those of a plain
// byte-by-byte model of the scan.
std::string checkFieldReader(std::span<const std::uint8_t> input);

// The whole conversion in memory, answers piped: the status is 0, 62, 5 or 14; the output is 171
// bytes a record with CR LF after every slot; it does not depend on how reads are split; its
// records are the model's fields stored into the slots. Then a round trip: eight strings drawn
// from the input without 00h, 1Ah and 22h, written as quoted fields, come back in the slots cut
// to the width or padded with blanks.
std::string checkConversion(std::span<const std::uint8_t> input);

// The record loop by its fast path, with each kernel of the scanner that the processor runs, and
// by its general path alone, with a layout picked by the first input byte: all give the same
// output, the same error and the same position of the failing field (its line, record and
// field), and those are the byte-by-byte model's. Each kernel also scans the data as one window
// from every line end convention exactly as the scalar one does.
std::string checkRecordPaths(std::span<const std::uint8_t> input);

// The path builder over the whole input as a typed name: it gives a path or raises 52, 64 or 68;
// a path has at most 129 characters, starts with C: and a separator, holds no a-z, no "." or ".."
// component, and after C: no byte below 20h and none that a name refuses; building it again
// gives the same path, with no wildcard that the name lacked.
std::string checkPathBuilder(std::span<const std::uint8_t> input);

} // namespace tidemark::test
