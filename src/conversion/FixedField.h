#pragma once

#include "conversion/RecordLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tidemark {

// A text slot of fixed width W that always holds exactly W bytes: there is no length and no
// terminator. It starts as W bytes of 00h.
//
// The store rule lives here once, for the slot itself and for the record loop's fast path, which
// stores a value straight into the output block: storeInto puts a value into any W bytes.
class FixedField {
public:
    explicit FixedField(std::uint16_t width)
        : m_bytes(width, 0)
    {
    }
    // A slot of a layout, with its alignment and pad.
    explicit FixedField(const Slot& shape)
        : m_bytes(shape.width, 0)
        , m_align(shape.align)
        , m_pad(shape.pad)
    {
    }

    std::uint16_t width() const { return static_cast<std::uint16_t>(m_bytes.size()); }
    // The full content, all W bytes, trailing blanks included.
    std::string_view bytes() const
    {
        return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()};
    }

    // Stores `value` by the rule of storeInto; the previous content never survives.
    bool store(std::string_view value)
    {
        return storeInto(m_bytes.data(), width(), m_align, m_pad, value);
    }

    // Left-justified: the first min(L, W) bytes of the value, then blanks up to W. Gives whether
    // the value was cut. The moves are written out, since most values are shorter than a library
    // call costs: overlapping moves of 4, 8 or 16 bytes cover any length without touching a byte
    // outside the W.
    static bool storeInto(std::uint8_t* out, std::size_t width, std::string_view value)
    {
        static constexpr char Blanks[16]
            = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        std::size_t length = value.size() < width ? value.size() : width;
        putRun<true>(out, value.data(), length);
        putRun<false>(out + length, Blanks, width - length);
        return value.size() > width;
    }
    // Aligned as `align` says (LSET: the value, then the pad; RSET: the pad, then the value),
    // padded with `pad`; a longer value is cut on the right in both. Gives whether it was cut.
    static bool storeInto(
        std::uint8_t* out, std::size_t width, SlotAlign align, char pad, std::string_view value)
    {
        if (align == SlotAlign::Left && pad == ' ')
            return storeInto(out, width, value);
        char pads[16];
        std::memset(pads, pad, sizeof pads);
        std::size_t length = value.size() < width ? value.size() : width;
        std::size_t padding = width - length;
        std::uint8_t* valueAt = align == SlotAlign::Left ? out : out + padding;
        putRun<true>(valueAt, value.data(), length);
        putRun<false>(align == SlotAlign::Left ? out + length : out, pads, padding);
        return value.size() > width;
    }

    // `count` bytes of `in` at `out`, reading and writing no byte outside them.
    static void copyExactly(std::uint8_t* out, const char* in, std::size_t count)
    {
        putRun<true>(out, in, count);
    }

private:
    // `count` bytes at `out`: a copy of the bytes at `in`, or, when not `Copy`, the 16 equal
    // bytes at `in` repeated.
    template <bool Copy> static void putRun(std::uint8_t* out, const char* in, std::size_t count)
    {
        auto from = [in](std::size_t offset) { return Copy ? in + offset : in; };
        if (count >= 16) {
            for (std::size_t done = 0; done + 16 < count; done += 16)
                moveBlock<16>(out + done, from(done));
            moveBlock<16>(out + count - 16, from(count - 16));
        } else if (count >= 8) {
            moveBlock<8>(out, in);
            moveBlock<8>(out + count - 8, from(count - 8));
        } else if (count >= 4) {
            moveBlock<4>(out, in);
            moveBlock<4>(out + count - 4, from(count - 4));
        } else if (count > 0) {
            out[0] = static_cast<std::uint8_t>(in[0]);
            out[count / 2] = static_cast<std::uint8_t>(*from(count / 2));
            out[count - 1] = static_cast<std::uint8_t>(*from(count - 1));
        }
    }

    template <std::size_t Size> static void moveBlock(std::uint8_t* out, const char* in)
    {
        unsigned char block[Size];
        std::memcpy(block, in, Size);
        std::memcpy(out, block, Size);
    }

    std::vector<std::uint8_t> m_bytes;
    SlotAlign m_align = SlotAlign::Left;
    char m_pad = ' ';
};

} // namespace tidemark
