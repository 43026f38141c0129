/*
 * Forwards both queries to the process-wide signal flags; a pending stop throws ProgramEnd.
 */
#include "runtime/startup/SignalStopRequest.h"

#include "runtime/startup/Signals.h"

namespace tidemark {

void SignalStopRequest::endIfTerminating()
{
    Signals::checkStopRequest();
}

bool SignalStopRequest::takeInterrupt()
{
    return Signals::takeInterrupt();
}

} // namespace tidemark
