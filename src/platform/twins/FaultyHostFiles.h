#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/HostFiles.h"

namespace tidemark {

// Host files that pass every call on to other host files, except the calls chosen to fail: the
// n-th call of a kind fails with a chosen host error, or moves fewer bytes than asked, once or from
// then on. A test can fail call 1, 2, ... of a run in turn until a run meets no fault, and check
// after each that the program ended as it should.
class FaultyHostFiles final : public HostFiles {
public:
    enum class Call {
        Open,
        Create,
        Read,
        Write,
        Close,
        Truncate,
        Status,
        StatusOfPath,
        ListDirectory,
    };
    enum class Repeat { Once, FromThenOn };

    explicit FaultyHostFiles(HostFiles& host);

    // Calls are counted from 1 for each kind. The failed call does nothing, except a close,
    // which still releases the descriptor (as Linux does).
    void failCall(Call call, int nth, HostError error, Repeat repeat = Repeat::Once);
    // A read or write that moves at most `count` bytes, for real.
    void shortenCall(Call call, int nth, std::size_t count, Repeat repeat = Repeat::Once);
    // Forgets the faults and the counts.
    void reset();

    int callCount(Call call) const;
    // How many calls were failed or shortened so far.
    int faultsMet() const { return m_faultsMet; }

    HostError openStartDirectory(const std::string& path) override;
    HostResult<int> open(const std::string& path, Access access) override;
    HostResult<int> duplicateStandard(Access access) override;
    HostResult<int> create(const std::string& path) override;
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override;
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override;
    HostError truncateHere(int fd) override;
    // Counted as a Truncate.
    HostError cutBack(int fd, std::uint64_t bytes) override;
    HostError close(int fd) override;
    HostError status(int fd, Status& status) override;
    HostError statusOfPath(const std::string& path, Status& status) override;
    HostError listDirectory(const std::string& path, std::vector<std::string>& names) override;

private:
    struct Fault {
        Call call = Call::Open;
        int nth = 0;
        Repeat repeat = Repeat::Once;
        HostError error = HostError::None; // when not shortened
        std::optional<std::size_t> shortCount = std::nullopt;
    };

    static constexpr std::size_t CallKinds = static_cast<std::size_t>(Call::ListDirectory) + 1;

    // Counts the call and returns the fault it meets, if any.
    const Fault* countCall(Call call);

    HostFiles& m_host;
    std::vector<Fault> m_faults;
    std::array<int, CallKinds> m_counts{};
    int m_faultsMet = 0;
};

} // namespace tidemark
