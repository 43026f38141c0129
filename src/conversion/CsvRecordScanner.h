#pragma once

#include "conversion/RecordScanner.h"

namespace tidemark {

// The scanner of RFC 4180 CSV (the rules of CsvScanner), the fast path of CsvReader: one row per
// scan, from a window that starts at a row, when the row stands whole in it with exactly the
// fields asked for, each unquoted or quoted without a doubled quote. It gives up on the rest: a
// row that runs to the window's end (or whose CR is the window's last byte), a row of another
// length (the general path's error), a doubled quote or bytes after a closing quote. The BASIC
// line end convention plays no part and passes through unchanged.
class CsvRecordScanner final : public RecordScanner {
public:
    ScanResult scan(std::span<const char> window, LineEnds convention,
        std::span<std::string_view> values, ScannedRecord& record) const override;
};

} // namespace tidemark
