#pragma once

namespace tidemark {

// Whether a byte waits to be read on a serial port's descriptor, without waiting for one:
// 1 when one does, 0 when none does, or -errno.
int portInputWaiting(int fd);

} // namespace tidemark
