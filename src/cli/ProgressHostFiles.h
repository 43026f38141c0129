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

    int open(const std::string& path, Access access) override;
    int duplicateStandard(Access access) override;
    int create(const std::string& path) override { return m_host.create(path); }
    long read(int fd, std::span<std::uint8_t> buffer) override;
    long write(int fd, std::span<const std::uint8_t> bytes) override;
    int truncateHere(int fd) override { return m_host.truncateHere(fd); }
    int close(int fd) override;
    int status(int fd, Status& status) override;
    int statusOfPath(const std::string& path, Status& status) override
    {
        return m_host.statusOfPath(path, status);
    }
    int listDirectory(const std::string& path, std::vector<std::string>& names) override
    {
        return m_host.listDirectory(path, names);
    }

private:
    int opened(int fd, Access access);

    HostFiles& m_host;
    ProgressMeter& m_meter;
    int m_inputFd = -1;
    bool m_inputSeen = false;
};

} // namespace tidemark
