#pragma once

#include <string_view>

namespace tidemark {

// Where print output goes: the screen or one file channel. The print statement asks it for its
// column and width to decide on an extra line end, then hands it the text and the line end.
class OutputTarget {
public:
    virtual ~OutputTarget() = default;

    // 0-based column of the next byte.
    virtual unsigned targetColumn() = 0;
    // Line width; a file channel of width 255 has no limit.
    virtual unsigned targetWidth() = 0;
    virtual void targetPutString(std::string_view text) = 0;
    virtual void targetLineEnd() = 0;
    // A file channel (rather than the screen): width 255 then means no limit.
    virtual bool isChannel() const = 0;
};

} // namespace tidemark
