/*
 * Keeps whole files as byte strings by path and serves them through descriptors in the manner of
 * system calls: a failure comes back as a negative errno value. A descriptor holds a path and one
 * position that reads and writes share, while the bytes belong to the path, so two descriptors on
 * one path see each other's changes. Reads also leave a record of how the caller read: the
 * furthest start and the number of reads made after the end was reported.
 */
#include "support/MemoryHostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tidemark::test {

void MemoryHostFiles::setFile(const std::string& path, std::string bytes)
{
    m_files[path] = std::move(bytes);
    // The size is taken before the insertion, so the first path gets inode 1 and the second 2; a
    // path set again keeps its number.
    m_inodes.try_emplace(path, m_inodes.size() + 1);
}

std::optional<std::string> MemoryHostFiles::file(const std::string& path) const
{
    auto found = m_files.find(path);
    if (found == m_files.end())
        return std::nullopt;
    return found->second;
}

MemoryHostFiles::OpenFile* MemoryHostFiles::openFile(int fd)
{
    auto found = m_open.find(fd);
    return found == m_open.end() ? nullptr : &found->second;
}

int MemoryHostFiles::open(const std::string& path, Access)
{
    if (!m_files.contains(path))
        return -ENOENT;
    // Numbers only count up here, so a descriptor that was closed does not come back to life
    // through a later open.
    int fd = m_nextFd++;
    m_open[fd] = OpenFile{path};
    return fd;
}

int MemoryHostFiles::create(const std::string& path)
{
    if (m_files.contains(path))
        return -EEXIST;
    m_files[path].clear();
    m_inodes.try_emplace(path, m_inodes.size() + 1);
    return open(path, Access::Write);
}

long MemoryHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return -EBADF;
    if (file->sawEnd)
        ++m_readsAfterEnd;
    const std::string& bytes = m_files[file->path];
    m_lastReadStart = std::max(m_lastReadStart, static_cast<long>(file->position));
    // The inner minimum keeps the subtraction from wrapping when the file was cut to less than
    // this position through another descriptor.
    std::size_t count
        = std::min(buffer.size(), bytes.size() - std::min(bytes.size(), file->position));
    // The sizes are used in turn across all descriptors, and a size of 0 counts as 1, since a read
    // of 0 bytes means the end. With sizes 3 and 0, a 5-byte file and a large buffer, the reads
    // give 3, 1, 1 and then 0.
    if (!m_chunks.empty())
        count = std::min(count, std::max<std::size_t>(1, m_chunks[m_readCount % m_chunks.size()]));
    ++m_readCount;
    if (count == 0) {
        file->sawEnd = true;
        return 0;
    }
    std::memcpy(buffer.data(), bytes.data() + file->position, count);
    file->position += count;
    return static_cast<long>(count);
}

long MemoryHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return -EBADF;
    std::string& content = m_files[file->path];
    // The file grows only when the write passes its end, and a gap before the position fills with
    // 00h. Bytes behind a shorter write stay until truncateHere cuts them off.
    if (content.size() < file->position + bytes.size())
        content.resize(file->position + bytes.size());
    std::memcpy(content.data() + file->position, bytes.data(), bytes.size());
    file->position += bytes.size();
    return static_cast<long>(bytes.size());
}

int MemoryHostFiles::truncateHere(int fd)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return -EBADF;
    m_files[file->path].resize(file->position);
    return 0;
}

int MemoryHostFiles::close(int fd)
{
    return m_open.erase(fd) == 1 ? 0 : -EBADF;
}

int MemoryHostFiles::status(int fd, Status& status)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return -EBADF;
    return statusOfPath(file->path, status);
}

int MemoryHostFiles::statusOfPath(const std::string& path, Status& status)
{
    auto found = m_files.find(path);
    if (found == m_files.end())
        return -ENOENT;
    status = Status{};
    status.isRegularFile = true;
    status.device = 1;
    status.inode = m_inodes[path];
    status.size = found->second.size();
    return 0;
}

int MemoryHostFiles::listDirectory(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    std::string prefix = path + "/";
    for (const auto& [name, bytes] : m_files) {
        // Only direct children count: for /mem, the file /mem/a gives "a", while /mem/sub/b is
        // skipped. A directory without files gives an empty list, not an error.
        if (name.starts_with(prefix) && name.find('/', prefix.size()) == std::string::npos)
            names.push_back(name.substr(prefix.size()));
    }
    return 0;
}

} // namespace tidemark::test
