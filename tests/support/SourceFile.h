#pragma once

#include <string>

namespace tidemark::test {

// The bytes of a file of the source tree (such as an example or a reference output), by its path
// from the tree's root; empty when it does not exist.
std::string sourceFile(const std::string& relative);

} // namespace tidemark::test
