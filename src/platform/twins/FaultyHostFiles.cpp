/*
 * Passes host file calls on to m_host and injects faults into chosen ones. A test lists faults
 * with failCall or shortenCall; each counted method then calls countCall before it touches the
 * host, and a fault found there replaces or shortens the call. Counts run from construction or the
 * last reset, not from when a fault was added, so faults are best set before the calls they aim
 * at.
 */
#include "platform/twins/FaultyHostFiles.h"

#include <algorithm>
#include <cassert>

namespace tidemark {

FaultyHostFiles::FaultyHostFiles(HostFiles& host)
    : m_host(host)
{
}

void FaultyHostFiles::failCall(Call call, int nth, HostError error, Repeat repeat)
{
    // An error of None would make the failed call look like a success with a default value.
    assert(nth >= 1 && error != HostError::None);
    m_faults.push_back({.call = call, .nth = nth, .repeat = repeat, .error = error});
}

void FaultyHostFiles::shortenCall(Call call, int nth, std::size_t count, Repeat repeat)
{
    // Only read and write look at shortCount; another kind would return the fault's error, which
    // is None here.
    assert(nth >= 1 && (call == Call::Read || call == Call::Write));
    m_faults.push_back({.call = call, .nth = nth, .repeat = repeat, .shortCount = count});
}

void FaultyHostFiles::reset()
{
    m_faults.clear();
    m_counts.fill(0);
    m_faultsMet = 0;
}

int FaultyHostFiles::callCount(Call call) const
{
    return m_counts[static_cast<std::size_t>(call)];
}

// Counts the call even when it then fails, so a retry has the next number. The pointer reaches
// into m_faults and holds only until a fault is added or reset runs.
const FaultyHostFiles::Fault* FaultyHostFiles::countCall(Call call)
{
    const int count = ++m_counts[static_cast<std::size_t>(call)];
    // When several faults match, the one added first wins.
    const auto fault = std::find_if(m_faults.begin(), m_faults.end(), [&](const Fault& candidate) {
        if (candidate.call != call)
            return false;
        // With nth 3, Once matches call 3 alone, while FromThenOn matches 3, 4, 5 and so on.
        return candidate.repeat == Repeat::Once ? count == candidate.nth : count >= candidate.nth;
    });
    if (fault == m_faults.end())
        return nullptr;
    ++m_faultsMet;
    return &*fault;
}

HostError FaultyHostFiles::openStartDirectory(const std::string& path)
{
    // Not counted, so no fault can be aimed at it.
    return m_host.openStartDirectory(path);
}

HostResult<int> FaultyHostFiles::open(const std::string& path, Access access)
{
    if (const Fault* fault = countCall(Call::Open))
        return {.error = fault->error};
    return m_host.open(path, access);
}

HostResult<int> FaultyHostFiles::duplicateStandard(Access access)
{
    // An open by another name: it counts, and fails, as an open.
    if (const Fault* fault = countCall(Call::Open))
        return {.error = fault->error};
    return m_host.duplicateStandard(access);
}

HostResult<int> FaultyHostFiles::create(const std::string& path)
{
    if (const Fault* fault = countCall(Call::Create))
        return {.error = fault->error};
    return m_host.create(path);
}

HostResult<std::size_t> FaultyHostFiles::read(int fd, std::span<std::uint8_t> buffer)
{
    if (const Fault* fault = countCall(Call::Read)) {
        // Tests whether a count is present, not its value: a count of 0 still shortens the call.
        if (!fault->shortCount)
            return {.error = fault->error};
        // first() must not exceed the span, hence the minimum: a count of 10 on a 4-byte buffer
        // reads up to 4, yet counts as a fault met.
        return m_host.read(fd, buffer.first(std::min(*fault->shortCount, buffer.size())));
    }
    return m_host.read(fd, buffer);
}

HostResult<std::size_t> FaultyHostFiles::write(int fd, std::span<const std::uint8_t> bytes)
{
    if (const Fault* fault = countCall(Call::Write)) {
        if (!fault->shortCount)
            return {.error = fault->error};
        return m_host.write(fd, bytes.first(std::min(*fault->shortCount, bytes.size())));
    }
    return m_host.write(fd, bytes);
}

HostError FaultyHostFiles::truncateHere(int fd)
{
    if (const Fault* fault = countCall(Call::Truncate))
        return fault->error;
    return m_host.truncateHere(fd);
}

HostError FaultyHostFiles::cutBack(int fd, std::uint64_t bytes)
{
    // Shares its count with truncateHere: after one call there, this is Truncate call 2.
    if (const Fault* fault = countCall(Call::Truncate))
        return fault->error;
    return m_host.cutBack(fd, bytes);
}

HostError FaultyHostFiles::close(int fd)
{
    if (const Fault* fault = countCall(Call::Close)) {
        // The descriptor is really released, so injected failures leak none; the host's own result
        // gives way to the chosen error.
        m_host.close(fd);
        return fault->error;
    }
    return m_host.close(fd);
}

HostError FaultyHostFiles::status(int fd, Status& status)
{
    if (const Fault* fault = countCall(Call::Status))
        return fault->error;
    return m_host.status(fd, status);
}

HostError FaultyHostFiles::statusOfPath(const std::string& path, Status& status)
{
    if (const Fault* fault = countCall(Call::StatusOfPath))
        return fault->error;
    return m_host.statusOfPath(path, status);
}

HostError FaultyHostFiles::listDirectory(const std::string& path, std::vector<std::string>& names)
{
    if (const Fault* fault = countCall(Call::ListDirectory))
        return fault->error;
    return m_host.listDirectory(path, names);
}

} // namespace tidemark
