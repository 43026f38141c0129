/*
 * Keeps whole files as strings in a map keyed by full path and answers the host file calls from
 * them. Opening or creating a file hands out a descriptor with its own position, and reads, writes
 * and cuts work from that position on the shared content. Descriptors on the same path therefore
 * see each other's changes at once. Closing drops only the descriptor; the content stays.
 */
#include "platform/twins/MemoryHostFiles.h"

#include <algorithm>
#include <cstring>

namespace tidemark {

void MemoryHostFiles::setFile(const std::string& path, std::string bytes)
{
    // The path is used as the key without going through fullPath: under the default start
    // directory, a file opened as "A.DAT" has to be set as "./A.DAT".
    m_files[path] = std::move(bytes);
    // A path that already has a number keeps it, and no number is ever taken back, so the size
    // plus one is unused.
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

std::string MemoryHostFiles::fullPath(const std::string& path) const
{
    if (!path.empty() && path.front() == '/')
        return path;
    if (path == ".")
        return m_root;
    return m_root + "/" + path;
}

HostError MemoryHostFiles::openStartDirectory(const std::string& path)
{
    // Resolved against the current root, so a second relative call goes below the first: "a" and
    // then "b" give "./a/b".
    m_root = fullPath(path);
    return HostError::None;
}

HostResult<int> MemoryHostFiles::open(const std::string& relativePath, Access)
{
    const std::string path = fullPath(relativePath);
    if (!m_files.contains(path))
        return {.error = HostError::NotFound};
    int fd = m_nextFd++;
    m_open[fd] = OpenFile{path};
    return {.value = fd};
}

HostResult<int> MemoryHostFiles::duplicateStandard(Access)
{
    // Memory has no standard streams.
    return {.error = HostError::Other};
}

HostResult<int> MemoryHostFiles::create(const std::string& relativePath)
{
    const std::string path = fullPath(relativePath);
    if (m_files.contains(path))
        return {.error = HostError::Exists};
    m_files[path].clear();
    m_inodes.try_emplace(path, m_inodes.size() + 1);
    int fd = m_nextFd++;
    m_open[fd] = OpenFile{path};
    return {.value = fd};
}

HostResult<std::size_t> MemoryHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return {.error = HostError::Other};
    if (file->sawEnd)
        ++m_readsAfterEnd;
    const std::string& bytes = m_files[file->path];
    m_lastReadStart = std::max(m_lastReadStart, static_cast<long>(file->position));
    // The inner minimum keeps the subtraction from wrapping when the file was shortened behind
    // this descriptor: size 10 and position 12 give 0, not a huge count.
    std::size_t count
        = std::min(buffer.size(), bytes.size() - std::min(bytes.size(), file->position));
    // The cycle runs over the reads of all descriptors together. A chunk of 0 counts as 1, since a
    // read of no bytes would mean the end.
    if (!m_chunks.empty())
        count = std::min(count, std::max<std::size_t>(1, m_chunks[m_readCount % m_chunks.size()]));
    ++m_readCount;
    if (count == 0) {
        file->sawEnd = true;
        return {};
    }
    std::memcpy(buffer.data(), bytes.data() + file->position, count);
    file->position += count;
    return {.value = count};
}

HostResult<std::size_t> MemoryHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return {.error = HostError::Other};
    std::string& content = m_files[file->path];
    // The content only grows here: 4 bytes at position 8 of a 10-byte file make it 12, while a
    // write inside the file keeps its tail.
    if (content.size() < file->position + bytes.size())
        content.resize(file->position + bytes.size());
    std::memcpy(content.data() + file->position, bytes.data(), bytes.size());
    file->position += bytes.size();
    return {.value = bytes.size()};
}

HostError MemoryHostFiles::truncateHere(int fd)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return HostError::Other;
    m_files[file->path].resize(file->position);
    return HostError::None;
}

HostError MemoryHostFiles::cutBack(int fd, std::uint64_t bytes)
{
    OpenFile* file = openFile(fd);
    // Cutting 30 bytes at position 100 leaves position and size at 70; a cut larger than the
    // position would wrap and is refused.
    if (!file || bytes > file->position)
        return HostError::Other;
    file->position -= static_cast<std::size_t>(bytes);
    m_files[file->path].resize(file->position);
    return HostError::None;
}

HostError MemoryHostFiles::close(int fd)
{
    return m_open.erase(fd) == 1 ? HostError::None : HostError::Other;
}

HostError MemoryHostFiles::status(int fd, Status& status)
{
    OpenFile* file = openFile(fd);
    if (!file)
        return HostError::Other;
    return statusOfStoredFile(file->path, status);
}

HostError MemoryHostFiles::statusOfPath(const std::string& path, Status& status)
{
    return statusOfStoredFile(fullPath(path), status);
}

HostError MemoryHostFiles::statusOfStoredFile(const std::string& path, Status& status)
{
    auto found = m_files.find(path);
    if (found == m_files.end())
        return HostError::NotFound;
    status = Status{};
    status.isRegularFile = true;
    status.device = 1;
    status.inode = m_inodes[path];
    status.size = found->second.size();
    return HostError::None;
}

HostError MemoryHostFiles::listDirectory(
    const std::string& relativePath, std::vector<std::string>& names)
{
    const std::string path = fullPath(relativePath);
    names.clear();
    std::string prefix = path + "/";
    // Names come in the map's sorted order and without deeper levels. A directory that holds no
    // files gives an empty list, not an error.
    for (const auto& [name, bytes] : m_files) {
        if (name.starts_with(prefix) && name.find('/', prefix.size()) == std::string::npos)
            names.push_back(name.substr(prefix.size()));
    }
    return HostError::None;
}

} // namespace tidemark
