#pragma once

#include <array>
#include <cstdint>

namespace tidemark {

// The eight slots of a record with their widths, in the order in which they are read and written.
struct FieldLayout {
    static constexpr std::array<std::uint16_t, 8> Widths = {25, 15, 8, 20, 15, 2, 20, 50};
    static constexpr std::size_t SlotCount = Widths.size();
    // 155 bytes of fields and a CR LF after each of the eight lines.
    static constexpr std::size_t RecordBytes = 171;
};

} // namespace tidemark
