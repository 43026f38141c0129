#pragma once

#include "platform/HostResult.h"
#include "runtime/files/FileChannel.h"

namespace tidemark {

// NUL, in any directory and with any extension: the null character device. Read, it has no
// data; written, it takes every byte and keeps none. No host file stands behind it, so none is
// ever made.
class NullDeviceChannel final : public FileChannel {
public:
    NullDeviceChannel(HostFiles& files, ChannelMode mode, std::string path);

protected:
    HostResult<std::size_t> hostRead(std::span<std::uint8_t>) override { return {}; }
    HostResult<std::size_t> hostWrite(std::span<const std::uint8_t> bytes) override
    {
        return {.value = bytes.size()};
    }
    HostError hostTruncate() override { return HostError::None; }
    HostError hostCutBack(std::size_t) override { return HostError::None; }
    HostError hostClose() override { return HostError::None; }
};

} // namespace tidemark
