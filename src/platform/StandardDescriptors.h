#pragma once

namespace tidemark {

// Which of the standard descriptors 0, 1 and 2 the program found closed at its start. Each of
// them is opened on the null device, so that no file the program opens later takes its number
// (the screen's bytes would land in that file), but it stays closed for the program: a read of
// standard input or a write to standard output there fails, where the null device would give an
// empty input or swallow the output, and the run would end as a success.
struct StandardDescriptors {
    bool inputClosed = false;
    bool outputClosed = false;
    bool errorClosed = false;
};

// Holds the closed ones on the null device and tells which they were. Called first thing, before
// anything else opens a descriptor.
StandardDescriptors reserveStandardDescriptors();

} // namespace tidemark
