#include "platform/PortInput.h"

#include <cerrno>
#include <sys/ioctl.h>

namespace tidemark {

int portInputWaiting(int fd)
{
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) < 0)
        return -errno;
    return count > 0 ? 1 : 0;
}

} // namespace tidemark
