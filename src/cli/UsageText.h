#pragma once

#include <string>
#include <string_view>

namespace tidemark {

// The texts of the command-line face that go to standard output (the help and the version) and
// the two lines of a usage error, which go to standard error.
namespace UsageText {

std::string_view help();
// "tidemark VERSION" and a line end.
std::string version();
// "tidemark: WHAT" and the line that points to --help.
std::string usageError(std::string_view what);

} // namespace UsageText

} // namespace tidemark
