#pragma once

#include "platform/HostFiles.h"

namespace tidemark {

// The host files of a POSIX system: descriptors that are closed on exec and never become the
// controlling terminal, outputs opened without cutting them, creation that never replaces a file.
class PosixHostFiles final : public HostFiles {
public:
    int open(const std::string& path, Access access) override;
    int duplicateStandard(Access access) override;
    int create(const std::string& path) override;
    long read(int fd, std::span<std::uint8_t> buffer) override;
    long write(int fd, std::span<const std::uint8_t> bytes) override;
    int truncateHere(int fd) override;
    int close(int fd) override;
    int status(int fd, Status& status) override;
    int statusOfPath(const std::string& path, Status& status) override;
    int listDirectory(const std::string& path, std::vector<std::string>& names) override;
};

} // namespace tidemark
