/*
 * Reads the whole file in binary, so no line end is translated, with TIDEMARK_SOURCE_DIR as the
 * root.
 */
#include "support/SourceFile.h"

#include <fstream>
#include <iterator>

namespace tidemark::test {

std::string sourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TIDEMARK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tidemark::test
