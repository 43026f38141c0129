#include "progress/ProgressHostFiles.h"

#include "progress/ProgressMeter.h"

namespace tidemark {

HostResult<int> ProgressHostFiles::opened(HostResult<int> result, Access access)
{
    if (!result.failed() && access == Access::Read && !m_inputSeen) {
        m_inputSeen = true;
        m_inputFd = result.value;
        m_meter.inputOpened();
    }
    return result;
}

HostResult<int> ProgressHostFiles::open(const std::string& path, Access access)
{
    return opened(m_host.open(path, access), access);
}

HostResult<int> ProgressHostFiles::duplicateStandard(Access access)
{
    return opened(m_host.duplicateStandard(access), access);
}

HostResult<std::size_t> ProgressHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    HostResult<std::size_t> result = m_host.read(fd, buffer);
    // The end of the input (a read of no bytes) is told too: the line may show the records
    // converted until then.
    if (!result.failed() && fd == m_inputFd)
        m_meter.bytesRead(result.value);
    return result;
}

HostResult<std::size_t> ProgressHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    HostResult<std::size_t> result = m_host.write(fd, bytes);
    if (!result.failed() && result.value > 0 && fd != m_inputFd)
        m_meter.bytesWritten(result.value);
    return result;
}

HostError ProgressHostFiles::close(int fd)
{
    if (fd == m_inputFd)
        m_inputFd = -1;
    return m_host.close(fd);
}

HostError ProgressHostFiles::status(int fd, Status& status)
{
    HostError error = m_host.status(fd, status);
    // A regular file's size; a pipe, a device or an empty file tells none.
    if (error == HostError::None && fd == m_inputFd && !status.isCharacterDevice && status.size > 0)
        m_meter.inputSize(status.size);
    return error;
}

} // namespace tidemark
