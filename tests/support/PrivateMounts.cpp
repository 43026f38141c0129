/*
 * Gives the process its own mount namespace, then cuts the propagation that would still link it to
 * others.
 */
#include "support/PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tidemark::test {

bool enterPrivateMounts()
{
    if (geteuid() != 0)
        return false;
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // The copied mounts keep their propagation type, so under a shared one new mounts would still
    // show outside.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace tidemark::test
