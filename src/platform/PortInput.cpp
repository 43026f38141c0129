/*
 * Asks by FIONREAD how many bytes are queued for input; they stay queued for a later read.
 */
#include "platform/PortInput.h"

#include <cerrno>
#include <sys/ioctl.h>

#include "platform/HostErrorNumber.h"

namespace tidemark {

HostResult<bool> portInputWaiting(int fd)
{
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) < 0)
        return {.error = hostErrorOf(errno)};
    return {.value = count > 0};
}

} // namespace tidemark
