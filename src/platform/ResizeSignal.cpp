/*
 * Reduces SIGWINCH to one flag that the handler raises and takePending clears, so several resizes
 * between two looks count as one.
 */
#include "platform/ResizeSignal.h"

#include "platform/PosixTerminal.h"

#include <csignal>

namespace tidemark {

namespace {

volatile std::sig_atomic_t resizePending = 0;

void onResize(int)
{
    ResizeSignal::notePending();
}

} // namespace

void ResizeSignal::install()
{
    struct sigaction action { };
    action.sa_handler = onResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

bool ResizeSignal::takePending()
{
    if (!resizePending)
        return false;
    resizePending = 0;
    return true;
}

void ResizeSignal::notePending()
{
    // The flag is raised before the wake, so a wait that returns finds it set.
    resizePending = 1;
    PosixTerminal::notifySignal();
}

} // namespace tidemark
