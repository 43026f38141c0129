#include "platform/PosixErrorStream.h"

#include <cerrno>
#include <sys/ioctl.h>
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

std::size_t PosixErrorStream::columns() const
{
    winsize size{};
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
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace tidemark
