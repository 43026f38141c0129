#pragma once

namespace tidemark {

// What a DOS device name written without a colon (NUL, CON, AUX, PRN, COM1-COM4, LPT1-LPT3,
// CLOCK$) stands for on this host. DOS finds these names in any directory and with any
// extension, so a file of that name can never be reached or made.
enum class DosDevice {
    None, // not a device name: an ordinary file name
    Null, // NUL: no data to read, everything written is discarded
    Console, // CON: standard input when read, standard output when written
    Absent, // AUX, PRN, COMn, LPTn, CLOCK$: nothing behind them here
};

} // namespace tidemark
