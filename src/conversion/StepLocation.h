#pragma once

#include <array>
#include <cstdint>

namespace tidemark {

// Every call of the main sequence, in the order in which the sequence makes them. The error
// report prints the location of the call in progress, so each call has a number of its own, and
// the numbers grow along the sequence.
enum class DriverCall : std::uint8_t {
    ClearScreen,
    // The explanation: a locate and a print for each of its six lines.
    LocateTitle1,
    PrintTitle1,
    LocateTitle2,
    PrintTitle2,
    LocateTitle3,
    PrintTitle3,
    LocateTitle4,
    PrintTitle4,
    LocateTitle5,
    PrintTitle5,
    LocateTitle6,
    PrintTitle6,
    // The input file name.
    LocatePrompt1,
    InputPrompt1,
    ReadPrompt1,
    EndPrompt1,
    // The output base name.
    LocatePrompt2,
    InputPrompt2,
    ReadPrompt2,
    EndPrompt2,
    // The two opens.
    OpenInput,
    FormOutputName,
    OpenOutput,
    // The loop test.
    AtEnd,
    // The read of one record.
    BeginRead,
    ReadSlot1,
    ReadSlot2,
    ReadSlot3,
    ReadSlot4,
    ReadSlot5,
    ReadSlot6,
    ReadSlot7,
    ReadSlot8,
    EndRead,
    // The eight lines of the record.
    BeginWrite1,
    TextSlot1,
    PrintSlot1,
    BeginWrite2,
    TextSlot2,
    PrintSlot2,
    BeginWrite3,
    TextSlot3,
    PrintSlot3,
    BeginWrite4,
    TextSlot4,
    PrintSlot4,
    BeginWrite5,
    TextSlot5,
    PrintSlot5,
    BeginWrite6,
    TextSlot6,
    PrintSlot6,
    BeginWrite7,
    TextSlot7,
    PrintSlot7,
    BeginWrite8,
    TextSlot8,
    PrintSlot8,
    // The end of the program, after the last record.
    EndProgram,
};

// The call that reads each slot, by slot counted from 0.
inline constexpr std::array<DriverCall, 8> SlotReadCalls
    = {DriverCall::ReadSlot1, DriverCall::ReadSlot2, DriverCall::ReadSlot3, DriverCall::ReadSlot4,
        DriverCall::ReadSlot5, DriverCall::ReadSlot6, DriverCall::ReadSlot7, DriverCall::ReadSlot8};

// The three calls that print one slot's line.
struct SlotWriteCalls {
    DriverCall beginWrite = DriverCall::BeginWrite1;
    DriverCall text = DriverCall::TextSlot1;
    DriverCall print = DriverCall::PrintSlot1;
};

// The calls that print each slot's line, by slot counted from 0.
inline constexpr std::array<SlotWriteCalls, 8> SlotWrites = {{
    {DriverCall::BeginWrite1, DriverCall::TextSlot1, DriverCall::PrintSlot1},
    {DriverCall::BeginWrite2, DriverCall::TextSlot2, DriverCall::PrintSlot2},
    {DriverCall::BeginWrite3, DriverCall::TextSlot3, DriverCall::PrintSlot3},
    {DriverCall::BeginWrite4, DriverCall::TextSlot4, DriverCall::PrintSlot4},
    {DriverCall::BeginWrite5, DriverCall::TextSlot5, DriverCall::PrintSlot5},
    {DriverCall::BeginWrite6, DriverCall::TextSlot6, DriverCall::PrintSlot6},
    {DriverCall::BeginWrite7, DriverCall::TextSlot7, DriverCall::PrintSlot7},
    {DriverCall::BeginWrite8, DriverCall::TextSlot8, DriverCall::PrintSlot8},
}};

// The location of a call: the offset of the call in the module's code.
constexpr std::uint16_t stepLocation(DriverCall call)
{
    return static_cast<std::uint16_t>(0x0030 + 0x0A * static_cast<unsigned>(call));
}

} // namespace tidemark
