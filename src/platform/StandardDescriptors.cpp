#include "platform/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tidemark {

StandardDescriptors reserveStandardDescriptors()
{
    bool closed[3] = {};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed[fd] = true;
        // The lowest free number is `fd`, since every lower one is open by now.
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
    return {.inputClosed = closed[0], .outputClosed = closed[1], .errorClosed = closed[2]};
}

} // namespace tidemark
