#pragma once

#include <cstdint>

namespace tidemark {

// What a channel is opened on: a file name (a disk file, or whatever the host's file layer puts
// behind the name) or one of the run-time's own devices, named with a colon after four letters.
enum class DeviceCode : std::int8_t {
    File = 0,
    Keyboard = -1, // KYBD:
    Screen = -2, // SCRN:
    Console = -3, // CONS:
    Com1 = -4, // COM1:
    Com2 = -5, // COM2:
    Lpt1 = -6, // LPT1:
    Lpt2 = -7, // LPT2:
    Lpt3 = -8, // LPT3:
    Pipe = -9, // PIPE:
};

} // namespace tidemark
