#pragma once

#include "platform/HostFiles.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidemark {

// Host files held in memory, for runs that must not touch the disk (fuzzing, benchmarks). Reads
// hand out at most the next size of a cycle of chunk sizes, so that a caller can check that the
// way the host splits the data changes nothing. It also notes the reads that a channel must
// never make: one after a read that gave the end of the file.
class MemoryHostFiles final : public HostFiles {
public:
    void setFile(const std::string& path, std::string bytes);
    std::optional<std::string> file(const std::string& path) const;
    // Sizes of successive reads, used in a cycle; empty means whatever the caller asks for.
    void setReadChunks(std::vector<std::size_t> chunks) { m_chunks = std::move(chunks); }

    // Reads made on a descriptor after one of its reads had given the end of the file.
    std::size_t readsAfterEnd() const { return m_readsAfterEnd; }
    // The largest file offset at which a read began, or -1 before any read.
    long lastReadStart() const { return m_lastReadStart; }

    HostError openStartDirectory(const std::string& path) override;
    HostResult<int> open(const std::string& path, Access access) override;
    HostResult<int> duplicateStandard(Access access) override;
    HostResult<int> create(const std::string& path) override;
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override;
    HostError truncateHere(int fd) override;
    HostError cutBack(int fd, std::uint64_t bytes) override;
    HostError close(int fd) override;
    HostError status(int fd, Status& status) override;
    HostError statusOfPath(const std::string& path, Status& status) override;
    HostError listDirectory(const std::string& path, std::vector<std::string>& names) override;

private:
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
        bool sawEnd = false;
    };

    OpenFile* openFile(int fd);
    // A path as stored: a relative one below the start directory.
    std::string fullPath(const std::string& path) const;
    HostError statusOfStoredFile(const std::string& path, Status& status);

    std::string m_root = "."; // the start directory; files are stored by their full paths
    std::map<std::string, std::string> m_files;
    std::map<std::string, std::uint64_t> m_inodes;
    std::map<int, OpenFile> m_open;
    int m_nextFd = 3;
    std::vector<std::size_t> m_chunks;
    std::size_t m_readCount = 0;
    std::size_t m_readsAfterEnd = 0;
    long m_lastReadStart = -1;
};

} // namespace tidemark
