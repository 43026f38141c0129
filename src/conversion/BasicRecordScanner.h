#pragma once

#include "conversion/RecordScanner.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tidemark {

// How a BasicRecordScanner looks at its bytes. Scalar follows the rules a field at a time, a byte
// at a time, and builds anywhere. Sse2 and Avx2 (x86-64) classify 64 bytes at a time into bitmaps
// and walk the separators; they take the common shapes of a record that way and hand every other
// record to the rules.
enum class ScanKernel : std::uint8_t {
    Scalar,
    Sse2,
    Avx2,
};

// The scanner of the BASIC sequential rules, the fast path of DelimitedReader: a stream of fields,
// each ending at its comma or line end, unquoted values without their leading and trailing blanks,
// quoted values running to the next quote. It takes the common shapes and gives up on the rest:
// a field that runs to the window's end, a 00h or 1Ah byte (dropped, or maybe the end of the
// data), a line feed that a DOS text drops, a tab run before a quote, and a field text above the
// read statement's limit. Every kernel gives the same results.
class BasicRecordScanner final : public RecordScanner {
public:
    // The raw text of one field, its opening quote included, holds at most this many bytes; a
    // longer one is the general path's error.
    static constexpr std::size_t MaxFieldText = 32766;

    // A kernel that this processor does not run is taken as Scalar.
    explicit BasicRecordScanner(ScanKernel kernel = ScanKernel::Scalar);

    // Whether this processor runs the kernel (asked of the processor at run time).
    static bool runsHere(ScanKernel kernel);
    // The fastest kernel this processor runs.
    static ScanKernel fastestHere();

    ScanKernel kernel() const { return m_kernel; }

    ScanResult scan(std::span<const char> window, LineEnds convention,
        std::span<std::string_view> values, ScannedRecord& record) const override;
    std::size_t scanRecords(std::span<const char> window, LineEnds convention,
        std::size_t fieldsPerRecord, std::span<std::string_view> values,
        std::span<ScannedRecord> records) const override;
    // Its values are runs of the window, whatever the kernel.
    bool viewsIntoWindow() const override { return true; }

private:
    ScanKernel m_kernel = ScanKernel::Scalar;
};

} // namespace tidemark
