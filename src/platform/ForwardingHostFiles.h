#pragma once

#include "platform/HostFiles.h"

namespace tidemark {

// Host files that pass every call on to another layer, for a layer that watches or changes a few
// of them (the progress meter's, the command line's watch for a broken pipe, the tests' faults).
// It offers no writer thread unless a subclass says so, since a watch of the calls is rarely
// safe from two threads.
class ForwardingHostFiles : public HostFiles {
public:
    explicit ForwardingHostFiles(HostFiles& host)
        : m_host(host)
    {
    }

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
        return m_host.write(fd, bytes);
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

protected:
    HostFiles& m_host;
};

} // namespace tidemark
