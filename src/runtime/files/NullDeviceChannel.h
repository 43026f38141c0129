#pragma once

#include "runtime/files/Channel.h"

namespace tidemark {

// NUL, in any directory and with any extension: the null character device. Read, it has no
// data; written, it takes every byte and keeps none. No host file stands behind it, so none is
// ever made.
class NullDeviceChannel final : public Channel {
public:
    NullDeviceChannel(HostFiles& files, ChannelMode mode, std::string path);

protected:
    long hostRead(std::span<std::uint8_t>) override { return 0; }
    long hostWrite(std::span<const std::uint8_t> bytes) override
    {
        return static_cast<long>(bytes.size());
    }
    int hostTruncate() override { return 0; }
    int hostClose() override { return 0; }
};

} // namespace tidemark
