#pragma once

#include "conversion/RecordLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemark {

// Where a store may reach beyond the value it reads and the slot it writes: it reads only bytes
// of [readBegin, readEnd) and writes only bytes before writeEnd. A store moves 16 bytes at a
// time, the pad and then the value, its last 16 blended with the pad by a mask, where the bounds
// allow it: it reads up to 16 bytes after the value and writes up to 16 after the slot (bytes
// that the next slot or line end overwrites); elsewhere it moves the bytes one run at a time.
struct StoreBounds {
    const char* readBegin = nullptr;
    const char* readEnd = nullptr;
    const std::uint8_t* writeEnd = nullptr;
};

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

    // The same stores, blended where `bounds` allow it.
    static bool storeInto(
        std::uint8_t* out, std::size_t width, std::string_view value, const StoreBounds& bounds)
    {
#if defined(__SSE2__)
        if (blends(out, width, value, bounds)) {
            std::size_t length = value.size() < width ? value.size() : width;
            blend(out, width, value.data(), 0, length, _mm_set1_epi8(' '));
            return value.size() > width;
        }
#endif
        return storeInto(out, width, value);
    }
    static bool storeInto(std::uint8_t* out, std::size_t width, SlotAlign align, char pad,
        std::string_view value, const StoreBounds& bounds)
    {
#if defined(__SSE2__)
        if (blends(out, width, value, bounds)) {
            std::size_t length = value.size() < width ? value.size() : width;
            std::size_t start = align == SlotAlign::Left ? 0 : width - length;
            blend(out, width, value.data(), start, length, _mm_set1_epi8(pad));
            return value.size() > width;
        }
#endif
        return storeInto(out, width, align, pad, value);
    }

    // `count` bytes of `pad` at `out`, and up to 15 more after them.
    static void fill(std::uint8_t* out, std::size_t count, char pad)
    {
#if defined(__SSE2__)
        __m128i pads = _mm_set1_epi8(pad);
        for (std::size_t at = 0; at < count; at += 16) {
            // Kept a store of its own: as a library call it costs more than most slots.
            __asm__("" : "+x"(pads));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), pads);
        }
#else
        std::memset(out, pad, count);
#endif
    }
    // The store rule over W bytes that hold blanks already: the value's first min(L, W) bytes
    // at their start, the blanks after them left (and up to 15 more bytes after the W written
    // with blanks, where `bounds` allow that; elsewhere the slot is stored whole). Gives whether
    // the value was cut.
    static bool overlay(
        std::uint8_t* out, std::size_t width, std::string_view value, const StoreBounds& bounds)
    {
#if defined(__SSE2__)
        if (blends(out, width, value, bounds)) {
            std::size_t length = value.size() < width ? value.size() : width;
            blendValue(out, value.data(), length, _mm_set1_epi8(' '));
            return value.size() > width;
        }
#endif
        return storeInto(out, width, value);
    }

private:
#if defined(__SSE2__)
    static bool blends(const std::uint8_t* out, std::size_t width, std::string_view value,
        const StoreBounds& bounds)
    {
        // Compared as addresses: a value outside the bounds (in a slot, or a scanner's own
        // storage) takes the other way.
        auto address
            = [](const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); };
        return address(value.data()) >= address(bounds.readBegin)
            && address(value.data()) + value.size() + 16 <= address(bounds.readEnd)
            && address(out) + width + 16 <= address(bounds.writeEnd);
    }

    // The W bytes at `out`: `pad`, and over it the `length` bytes of `value` from `start` on.
    static void blend(std::uint8_t* out, std::size_t width, const char* value, std::size_t start,
        std::size_t length, __m128i pad)
    {
        for (std::size_t at = 0; at < width; at += 16) {
            // Kept a store of its own: as a library call it costs more than most slots.
            __asm__("" : "+x"(pad));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), pad);
        }
        blendValue(out + start, value, length, pad);
    }
    // The `length` bytes of `value` at `out`, sixteen bytes a store, the last of them blended
    // with `pad` by a mask of its places.
    static void blendValue(std::uint8_t* out, const char* value, std::size_t length, __m128i pad)
    {
        // Sixteen bytes of this from 16 - n on: n places chosen, then none.
        alignas(32) static constexpr std::uint8_t Chosen[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        for (std::size_t at = 0; at < length; at += 16) {
            std::size_t places = length - at < 16 ? length - at : 16;
            __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chosen + 16 - places));
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + at));
            __m128i chunk = _mm_or_si128(_mm_and_si128(keep, bytes), _mm_andnot_si128(keep, pad));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), chunk);
        }
    }
#endif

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
