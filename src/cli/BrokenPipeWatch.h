#pragma once

#include "platform/HostFiles.h"

#include <atomic>

namespace tidemark {

// Host files that pass every call on and remember whether a write found a pipe whose reader has
// gone. The command line ends such a run silently with 128 + SIGPIPE, as the tools beside it end
// when the reader of their output quits (`tidemark big.csv - | head`), where the run-time sees
// only its "Device I/O error". It adds no host call.
class BrokenPipeWatch final : public HostFiles {
public:
    explicit BrokenPipeWatch(HostFiles& host)
        : m_host(host)
    {
    }

    bool pipeBroken() const { return m_pipeBroken.load(std::memory_order_relaxed); }

    HostError openStartDirectory(const std::string& path) override
    {
        return m_host.openStartDirectory(path);
    }
    HostResult<int> open(const std::string& path, Access access) override
    {
        return m_host.open(path, access);
    }
    HostResult<int> duplicateStandard(Access access) override
    {
        return m_host.duplicateStandard(access);
    }
    HostResult<int> create(const std::string& path) override { return m_host.create(path); }
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override
    {
        return m_host.read(fd, buffer);
    }
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override
    {
        HostResult<std::size_t> result = m_host.write(fd, bytes);
        if (result.failed() && result.error == HostError::BrokenPipe)
            m_pipeBroken.store(true, std::memory_order_relaxed);
        return result;
    }
    HostError truncateHere(int fd) override { return m_host.truncateHere(fd); }
    HostError cutBack(int fd, std::uint64_t bytes) override { return m_host.cutBack(fd, bytes); }
    HostError close(int fd) override { return m_host.close(fd); }
    HostError status(int fd, Status& status) override { return m_host.status(fd, status); }
    HostError statusOfPath(const std::string& path, Status& status) override
    {
        return m_host.statusOfPath(path, status);
    }
    HostError listDirectory(const std::string& path, std::vector<std::string>& names) override
    {
        return m_host.listDirectory(path, names);
    }
    bool allowsBackgroundWrites() const override { return m_host.allowsBackgroundWrites(); }

private:
    HostFiles& m_host;
    std::atomic<bool> m_pipeBroken = false;
};

} // namespace tidemark
