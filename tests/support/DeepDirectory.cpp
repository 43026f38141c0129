/*
 * Builds a chain of nested directories whose full path is longer than PATH_MAX, and works with
 * files at its end. Such a path cannot be passed to a system call whole, so each step names one
 * entry relative to an open directory descriptor. The descriptors of all levels stay open for the
 * object's life, because the destructor needs each parent to remove its child.
 */
#include "support/DeepDirectory.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemark::test {

namespace {

constexpr std::size_t NameLength = 200;

// Removes every file of a directory (the innermost one holds files only).
void removeFiles(int fd)
{
    // closedir also closes the descriptor that fdopendir took over, so the listing gets a
    // duplicate and the caller's fd stays usable for unlinkat.
    const int listing = ::dup(fd);
    DIR* directory = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(directory);
}

} // namespace

DeepDirectory::DeepDirectory()
    : m_name(NameLength, 'd')
{
    std::string pattern = "/tmp/tidemark-deep-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_top = pattern;
    m_pathLength = m_top.size();
    m_levels.push_back(::open(m_top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // With a PATH_MAX of 4096 the loop runs while the length is at most 4296. The top takes 25
    // bytes and each level adds 201, so it stops after 22 levels at 25 + 22 * 201 = 4447.
    while (m_pathLength <= PATH_MAX + NameLength) {
        if (::mkdirat(m_levels.back(), m_name.c_str(), 0700) != 0)
            throw std::runtime_error("mkdirat failed");
        m_levels.push_back(
            ::openat(m_levels.back(), m_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (m_levels.back() < 0)
            throw std::runtime_error("openat failed");
        m_pathLength += 1 + NameLength;
    }
}

DeepDirectory::~DeepDirectory()
{
    removeFiles(m_levels.back());
    // Goes from the innermost level outwards, since a directory must be empty to be removed; level
    // 0 has no parent descriptor and is removed by its short path.
    for (std::size_t level = m_levels.size() - 1; level > 0; --level) {
        ::close(m_levels[level]);
        ::unlinkat(m_levels[level - 1], m_name.c_str(), AT_REMOVEDIR);
    }
    ::close(m_levels.front());
    ::rmdir(m_top.c_str());
}

void DeepDirectory::write(std::string_view name, std::string_view bytes) const
{
    // The copy supplies the terminating zero that a string_view need not have. An existing file is
    // emptied first.
    const int file
        = ::openat(fd(), std::string(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        throw std::runtime_error("openat failed");
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written <= 0)
            break;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(file);
}

std::string DeepDirectory::read(std::string_view name) const
{
    const int file = ::openat(fd(), std::string(name).c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    // A file that cannot be opened reads as empty text; exists() tells a missing file from an
    // empty one.
    if (file < 0)
        return text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(file);
    return text;
}

bool DeepDirectory::exists(std::string_view name) const
{
    struct stat info { };
    // Flag 0 follows symbolic links, so a link to a missing target counts as absent.
    return ::fstatat(fd(), std::string(name).c_str(), &info, 0) == 0;
}

} // namespace tidemark::test
