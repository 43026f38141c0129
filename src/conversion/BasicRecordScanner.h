#pragma once

#include "conversion/RecordScanner.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace tidemark {

// The scanner of the BASIC sequential rules, the fast path of DelimitedReader: a stream of fields,
// each ending at its comma or line end, unquoted values without their leading and trailing blanks,
// quoted values running to the next quote. It takes the common shapes and gives up on the rest:
// a field that runs to the window's end, a 00h or 1Ah byte (dropped, or maybe the end of the
// data), a line feed that a DOS text drops, a tab run before a quote, and a field text above the
// read statement's limit.
class BasicRecordScanner final : public RecordScanner {
public:
    // The raw text of one field, its opening quote included, holds at most this many bytes; a
    // longer one is the general path's error.
    static constexpr std::size_t MaxFieldText = 32766;

    ScanResult scan(std::span<const char> window, LineEnds convention,
        std::span<std::string_view> values, ScannedRecord& record) const override;

private:
    // Gives up on `field` of `values`, telling of the fields before it.
    [[gnu::cold, gnu::noinline]] ScanResult giveUp(std::span<const char> window,
        LineEnds convention, std::span<std::string_view> values, std::ptrdiff_t field,
        ScannedRecord& record) const;
};

} // namespace tidemark
