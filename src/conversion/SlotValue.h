#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tidemark {

class Transcoder;

// A value on its way into a slot, taken in pieces: only the bytes that fit into the slot are
// kept, and the length of the whole value, so that memory stays flat for a value of any length.
// With a transcoder the pieces (UTF-8) are converted to its character set as they come, and the
// width and the length count its bytes.
class SlotValue {
public:
    void begin(std::size_t width, Transcoder* transcoder);
    // False at a fault of the transcoder; nothing more of the value is taken.
    bool append(std::string_view piece);
    bool end();

    // The bytes that fit, at whole characters with a transcoder.
    std::string_view kept() const;
    // The length of the whole value.
    std::size_t length() const;

private:
    Transcoder* m_transcoder = nullptr;
    std::size_t m_width = 0;
    std::string m_kept;
    std::size_t m_length = 0;
};

} // namespace tidemark
