#pragma once

#include <cstdint>

namespace tidemark {

// The terminal device behind a descriptor, as the system names it: an open of /dev/tty stands for
// the controlling terminal, and the system tells which one that is. 0 when it cannot say. Only
// the platform's implementations call it, to tell whether two descriptors reach one terminal.
std::uint64_t terminalDevice(int fd);

} // namespace tidemark
