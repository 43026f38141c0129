#pragma once

namespace tidemark {

// Opens each of the standard descriptors 0, 1 and 2 that is closed at the start on the null
// device, so that no file the program opens later takes its number: the screen's bytes would land
// in that file. Called first thing, before anything else opens a descriptor.
void reserveStandardDescriptors();

} // namespace tidemark
