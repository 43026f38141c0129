#pragma once

#include "platform/HostResult.h"

namespace tidemark {

// Whether a byte waits to be read on a serial port's descriptor, without waiting for one.
HostResult<bool> portInputWaiting(int fd);

} // namespace tidemark
