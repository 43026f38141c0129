#pragma once

#include <bitset>

#include "platform/HostFiles.h"
#include "platform/StandardDescriptors.h"

namespace tidemark {

class PosixSignalSource;

// The host files of a POSIX system: descriptors that are closed on exec and never become the
// controlling terminal, outputs opened without cutting them, creation that never replaces a file.
// Relative paths are taken from the start directory's descriptor (openat and its kin), so that
// the run keeps its directory when the name leads elsewhere meanwhile, and a start directory
// deeper than the host's longest path works. A disk file opened for writing is held with an
// exclusive lock from its open to its close, so that two runs never write one file at once.
// A call that may wait for ever (a read of a FIFO, a pipe or a device, the open of a FIFO whose
// partner has not come) also watches `signals`, when given, and a stop request ends it at once
// (StopSignalled). A write that may wait for ever (to a pipe, a FIFO, a terminal or a device)
// waits watched in the same way, and never blocks past a stop request. Reads and writes of
// regular files never wait, and are not watched. Standard input or output that was closed at the
// start (`closed`) cannot be taken: InputOutput.
class PosixHostFiles final : public HostFiles {
public:
    explicit PosixHostFiles(PosixSignalSource* signals = nullptr, StandardDescriptors closed = {});
    ~PosixHostFiles() override;
    PosixHostFiles(const PosixHostFiles&) = delete;
    PosixHostFiles& operator=(const PosixHostFiles&) = delete;

    HostError openStartDirectory(const std::string& path) override;
    HostResult<int> open(const std::string& path, Access access) override;
    HostResult<int> duplicateStandard(Access access) override;
    HostResult<int> create(const std::string& path) override;
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override;
    HostError truncateHere(int fd) override;
    bool allowsBackgroundWrites() const override { return m_processors > 1; }
    HostError cutBack(int fd, std::uint64_t bytes) override;
    HostError close(int fd) override;
    HostError status(int fd, Status& status) override;
    HostError statusOfPath(const std::string& path, Status& status) override;
    HostError listDirectory(const std::string& path, std::vector<std::string>& names) override;

private:
    // Descriptors below this number are told apart; reads of the others are always watched.
    static constexpr std::size_t KnownDescriptors = 1024;

    int openFifo(const std::string& path, int flags);
    bool mayWait(int fd) const;
    // The descriptor that relative paths are taken from.
    int base() const;
    // The failure to open the start directory, which every call on a relative path meets.
    HostError startError(const std::string& path) const;

    PosixSignalSource* m_signals = nullptr;
    StandardDescriptors m_closed;
    // By descriptor: whether it is a regular file, whose reads never wait.
    std::bitset<KnownDescriptors> m_regular;
    // By descriptor: whether a stop request cut a write to it short.
    std::bitset<KnownDescriptors> m_cut;
    int m_startFd = -1; // -1: the process's current directory
    // The processors the program may run on (taskset narrows them).
    int m_processors = 1;
    HostError m_startError = HostError::None;
};

} // namespace tidemark
