#pragma once

#include "platform/HostFiles.h"

namespace tidemark::test {

// Host files that pass every call on to another layer; a test overrides the calls it watches or
// disturbs.
class ForwardingHostFiles : public HostFiles {
public:
    explicit ForwardingHostFiles(HostFiles& host)
        : m_host(host)
    {
    }

    int open(const std::string& path, Access access) override { return m_host.open(path, access); }
    int duplicateStandard(Access access) override { return m_host.duplicateStandard(access); }
    int create(const std::string& path) override { return m_host.create(path); }
    long read(int fd, std::span<std::uint8_t> buffer) override { return m_host.read(fd, buffer); }
    long write(int fd, std::span<const std::uint8_t> bytes) override
    {
        return m_host.write(fd, bytes);
    }
    int truncateHere(int fd) override { return m_host.truncateHere(fd); }
    int close(int fd) override { return m_host.close(fd); }
    int status(int fd, Status& status) override { return m_host.status(fd, status); }
    int statusOfPath(const std::string& path, Status& status) override
    {
        return m_host.statusOfPath(path, status);
    }
    int listDirectory(const std::string& path, std::vector<std::string>& names) override
    {
        return m_host.listDirectory(path, names);
    }

protected:
    HostFiles& m_host;
};

} // namespace tidemark::test
