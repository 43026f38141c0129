#pragma once

#include <cstdint>
#include <string>

namespace tidemark {

class HostFiles;

// The bytes of a layout file, read whole from the host before the conversion opens anything:
// its faults are usage errors and its slots decide the conversion's shape. "-" is standard input.
struct LayoutFileText {
    // The text, or the run-time error of the host read (53 for a missing file, and so on); a
    // file larger than LayoutFile::MaxBytes gives `tooLarge` and no text.
    static LayoutFileText read(HostFiles& files, const std::string& path);

    std::string text;
    std::uint16_t error = 0;
    bool tooLarge = false;
};

} // namespace tidemark
