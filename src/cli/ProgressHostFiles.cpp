/*
 * Forwards host file calls and tells the meter about the input and the bytes that went through.
 * The first successful open for reading fixes the input's descriptor, and read, write and status
 * compare theirs with it until close forgets it.
 */
#include "cli/ProgressHostFiles.h"

#include "cli/ProgressMeter.h"

namespace tidemark {

int ProgressHostFiles::opened(int fd, Access access)
{
    // A failed open does not use up the one chance, and m_inputSeen outlasts the close, so a file
    // read later is not taken for the input.
    if (fd >= 0 && access == Access::Read && !m_inputSeen) {
        m_inputSeen = true;
        m_inputFd = fd;
        m_meter.inputOpened();
    }
    return fd;
}

int ProgressHostFiles::open(const std::string& path, Access access)
{
    return opened(m_host.open(path, access), access);
}

int ProgressHostFiles::duplicateStandard(Access access)
{
    return opened(m_host.duplicateStandard(access), access);
}

long ProgressHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    long count = m_host.read(fd, buffer);
    if (count > 0 && fd == m_inputFd)
        m_meter.bytesRead(static_cast<std::uint64_t>(count));
    return count;
}

long ProgressHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    long count = m_host.write(fd, bytes);
    if (count > 0 && fd != m_inputFd)
        m_meter.bytesWritten(static_cast<std::uint64_t>(count));
    return count;
}

int ProgressHostFiles::close(int fd)
{
    // The host may give the same number to a later file, whose writes would then go uncounted.
    if (fd == m_inputFd)
        m_inputFd = -1;
    return m_host.close(fd);
}

int ProgressHostFiles::status(int fd, Status& status)
{
    int result = m_host.status(fd, status);
    // A regular file's size; a pipe, a device or an empty file tells none.
    if (result == 0 && fd == m_inputFd && !status.isCharacterDevice && status.size > 0)
        m_meter.inputSize(status.size);
    return result;
}

} // namespace tidemark
