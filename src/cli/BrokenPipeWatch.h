#pragma once

#include "platform/ForwardingHostFiles.h"

#include <atomic>

namespace tidemark {

// Host files that pass every call on and remember whether a write found a pipe whose reader has
// gone. The command line ends such a run silently with 128 + SIGPIPE, as the tools beside it end
// when the reader of their output quits (`tidemark big.csv - | head`), where the run-time sees
// only its "Device I/O error". It adds no host call.
class BrokenPipeWatch final : public ForwardingHostFiles {
public:
    using ForwardingHostFiles::ForwardingHostFiles;

    bool pipeBroken() const { return m_pipeBroken.load(std::memory_order_relaxed); }

    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override
    {
        HostResult<std::size_t> result = m_host.write(fd, bytes);
        if (result.failed() && result.error == HostError::BrokenPipe)
            m_pipeBroken.store(true, std::memory_order_relaxed);
        return result;
    }
    bool allowsBackgroundWrites() const override { return m_host.allowsBackgroundWrites(); }

private:
    std::atomic<bool> m_pipeBroken = false;
};

} // namespace tidemark
