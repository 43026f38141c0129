/*
 * Gives a test a real directory with a unique name: the constructor creates it, the operations
 * work on names inside it, and the destructor removes the tree. Reading a file that cannot be
 * opened gives an empty string.
 */
#include "support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tidemark::test {

TempDirectory::TempDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tidemark-XXXXXX").string();
    // mkdtemp overwrites the X's in place; the length stays the same.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempDirectory::write(std::string_view name, std::string_view bytes) const
{
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDirectory::read(std::string_view name) const
{
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDirectory::exists(std::string_view name) const
{
    // Links are not followed, so a dangling one still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(file(name)));
}

void TempDirectory::makeDirectory(std::string_view name) const
{
    std::filesystem::create_directories(file(name));
}

} // namespace tidemark::test
