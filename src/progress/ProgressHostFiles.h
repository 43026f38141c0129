#pragma once

#include "platform/HostFiles.h"

namespace tidemark {

class ProgressMeter;

// Host files that pass every call on and tell the progress meter what the conversion moves: the
// input is the first file opened for reading, its size comes from the status that the channel
// asks for anyway, and every other file's writes are the output. It adds no host call.
class ProgressHostFiles final : public HostFiles {
public:
    ProgressHostFiles(HostFiles& host, ProgressMeter& meter)
        : m_host(host)
        , m_meter(meter)
    {
    }

    HostError openStartDirectory(const std::string& path) override
    {
        return m_host.openStartDirectory(path);
    }
    HostResult<int> open(const std::string& path, Access access) override;
    HostResult<int> duplicateStandard(Access access) override;
    HostResult<int> create(const std::string& path) override { return m_host.create(path); }
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override;
    HostError truncateHere(int fd) override { return m_host.truncateHere(fd); }
    HostError cutBack(int fd, std::uint64_t bytes) override { return m_host.cutBack(fd, bytes); }
    HostError close(int fd) override;
    HostError status(int fd, Status& status) override;
    HostError statusOfPath(const std::string& path, Status& status) override
    {
        return m_host.statusOfPath(path, status);
    }
    HostError listDirectory(const std::string& path, std::vector<std::string>& names) override
    {
        return m_host.listDirectory(path, names);
    }

private:
    HostResult<int> opened(HostResult<int> result, Access access);

    HostFiles& m_host;
    ProgressMeter& m_meter;
    int m_inputFd = -1;
    bool m_inputSeen = false;
};

} // namespace tidemark
