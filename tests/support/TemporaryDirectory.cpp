/*
 * Creates a uniquely named directory on construction, reads and writes files in it by name, and
 * deletes the whole tree on destruction.
 */
#include "support/TemporaryDirectory.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace tidemark {

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp() replaces the six X in place, so it needs a writable buffer, which holds the real
    // path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tidemark-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // With an error_code, remove_all() reports a file system error there instead of throwing from
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TemporaryDirectory::read(const std::string& name) const
{
    std::ifstream in(m_path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TemporaryDirectory::write(const std::string& name, const std::string& content) const
{
    std::ofstream out(m_path / name, std::ios::binary);
    out << content;
}

} // namespace tidemark
