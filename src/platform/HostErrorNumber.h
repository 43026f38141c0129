#pragma once

#include "platform/HostError.h"

namespace tidemark {

// The condition of a host error number (an errno value). Only the platform's implementations
// call it, right after the call that failed.
HostError hostErrorOf(int errorNumber);

} // namespace tidemark
