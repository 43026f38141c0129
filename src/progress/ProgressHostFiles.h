#pragma once

#include "platform/ForwardingHostFiles.h"

namespace tidemark {

class ProgressMeter;

// Host files that pass every call on and tell the progress meter what the conversion moves: the
// input is the first file opened for reading, its size comes from the status that the channel
// asks for anyway, and every other file's writes are the output. It adds no host call.
class ProgressHostFiles final : public ForwardingHostFiles {
public:
    ProgressHostFiles(HostFiles& host, ProgressMeter& meter)
        : ForwardingHostFiles(host)
        , m_meter(meter)
    {
    }

    HostResult<int> open(const std::string& path, Access access) override;
    HostResult<int> duplicateStandard(Access access) override;
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override;
    HostError close(int fd) override;
    HostError status(int fd, Status& status) override;

private:
    HostResult<int> opened(HostResult<int> result, Access access);

    ProgressMeter& m_meter;
    int m_inputFd = -1;
    bool m_inputSeen = false;
};

} // namespace tidemark
