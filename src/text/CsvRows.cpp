/*
 * Feeds the text to a CsvScanner piece by piece and joins the pieces into fields and rows;
 * finish() closes a last row without a line end.
 */
#include "text/CsvRows.h"

#include "text/CsvScanner.h"

namespace tidemark {

std::vector<CsvRow> readCsvRows(std::string_view text)
{
    std::vector<CsvRow> rows;
    CsvScanner scanner;
    std::string value;
    bool inRow = false;
    auto take = [&](const CsvScanner::Step& step) {
        if (!inRow && !scanner.betweenRows()) {
            rows.push_back({scanner.rowLine(), {}});
            inRow = true;
        }
        value += step.value;
        if (step.boundary == CsvScanner::Boundary::None)
            return;
        // A row like "a" and LF begins and ends in one step, so betweenRows() is true again and
        // only the boundary reveals it.
        if (!inRow) {
            rows.push_back({scanner.rowLine(), {}});
            inRow = true;
        }
        rows.back().fields.push_back(std::move(value));
        value.clear();
        if (step.boundary == CsvScanner::Boundary::Row)
            inRow = false;
    };
    while (!text.empty()) {
        CsvScanner::Step step = scanner.step(text);
        text.remove_prefix(step.consumed);
        take(step);
    }
    take(scanner.finish());
    return rows;
}

} // namespace tidemark
