/*
 * Asks the terminal driver first, because fstat on an open /dev/tty gives that node's own number.
 */
#include "platform/TerminalDevice.h"

#include <sys/ioctl.h>
#include <sys/stat.h>

namespace tidemark {

std::uint64_t terminalDevice(int fd)
{
    unsigned int device = 0;
    if (::ioctl(fd, TIOCGDEV, &device) == 0)
        return device;
    struct stat status { };
    return ::fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_rdev) : 0;
}

} // namespace tidemark
