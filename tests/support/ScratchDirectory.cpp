/*
 * Makes a uniquely named directory with mkdtemp and does a test's file work below it. The
 * constructor sets the path that the other operations build on, and the destructor removes the
 * tree. A directory that cannot be created or a file that cannot be opened throws, which stops the
 * test there.
 */
#include "support/ScratchDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tidemark {

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tidemark-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
}

ScratchDirectory::~ScratchDirectory()
{
    // The overload with an error code reports a failed removal without throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDirectory::pathOf(std::string_view relative) const
{
    return m_path + "/" + std::string(relative);
}

void ScratchDirectory::writeFile(std::string_view relative, std::string_view bytes) const
{
    std::ofstream file(pathOf(relative), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + pathOf(relative));
}

std::string ScratchDirectory::readFile(std::string_view relative) const
{
    std::ifstream file(pathOf(relative), std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + pathOf(relative));
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ScratchDirectory::makeDirectory(std::string_view relative) const
{
    std::filesystem::create_directories(pathOf(relative));
}

} // namespace tidemark
