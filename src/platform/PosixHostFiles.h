#pragma once

#include "platform/HostFiles.h"

namespace tidemark {

// The host files of a POSIX system: descriptors that are closed on exec and never become the
// controlling terminal, outputs opened without cutting them, creation that never replaces a file.
class PosixHostFiles final : public HostFiles {
public:
    HostResult<int> open(const std::string& path, Access access) override;
    HostResult<int> create(const std::string& path) override;
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override;
    HostError truncateHere(int fd) override;
    HostError close(int fd) override;
    HostError status(int fd, Status& status) override;
    HostError statusOfPath(const std::string& path, Status& status) override;
    HostError listDirectory(const std::string& path, std::vector<std::string>& names) override;
};

} // namespace tidemark
