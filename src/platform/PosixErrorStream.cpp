/*
 * Writes bytes to descriptor 2 and tells what is known of the terminal behind it. Whether it is
 * one is settled at construction, while the width is asked for at each call and so follows a
 * resized window.
 */
#include "platform/PosixErrorStream.h"

#include "platform/TerminalDevice.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tidemark {

namespace {

constexpr int ErrorDescriptor = 2;
constexpr std::size_t DefaultColumns = 80;

} // namespace

PosixErrorStream::PosixErrorStream()
    : m_isTerminal(::isatty(ErrorDescriptor) == 1)
{
}

bool PosixErrorStream::isTerminalOfInput(std::string_view inputPath) const
{
    if (!m_isTerminal)
        return false;
    const std::uint64_t errorTerminal = terminalDevice(ErrorDescriptor);
    if (inputPath == "-")
        return ::isatty(0) == 1 && terminalDevice(0) == errorTerminal;
    struct stat input { };
    // st_rdev names a device only for a device node, so other files, and paths that stat cannot
    // reach, are ruled out first.
    if (::stat(std::string(inputPath).c_str(), &input) != 0 || !S_ISCHR(input.st_mode))
        return false;
    // /dev/tty stands for the controlling terminal, which standard error on a terminal is.
    return input.st_rdev == makedev(5, 0) || input.st_rdev == errorTerminal;
}

std::size_t PosixErrorStream::columns() const
{
    winsize size{};
    // A terminal may report zero columns when its size was never set.
    if (::ioctl(ErrorDescriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return DefaultColumns;
    return size.ws_col;
}

void PosixErrorStream::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(ErrorDescriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A zero result ends the loop too, since repeating it could spin for ever.
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace tidemark
