/*
 * Fits CsvScanner's whole-row scan to the RecordScanner interface; the record is filled only when
 * a row was taken.
 */
#include "conversion/CsvRecordScanner.h"

#include "text/CsvScanner.h"

namespace tidemark {

ScanResult CsvRecordScanner::scan(std::span<const char> window, LineEnds convention,
    std::span<std::string_view> values, ScannedRecord& record) const
{
    // A new scanner for each call, so lineEnds() below counts this row alone and scan() can stay
    // const.
    CsvScanner scanner;
    std::size_t consumed = 0;
    if (values.empty()
        || scanner.scanRecord(std::string_view(window.data(), window.size()), values, consumed)
            != CsvScanner::FastResult::Record)
        return ScanResult::General;
    record.consumed = consumed;
    record.lineEnds = static_cast<std::uint32_t>(scanner.lineEnds());
    record.lineEndFields = 1;
    record.endsAtLineEnd = true;
    record.convention = convention;
    return ScanResult::Record;
}

} // namespace tidemark
