#pragma once

#include <cstddef>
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

// The calls of one slot follow each other: ReadSlot1 + i, and BeginWrite1 + 3 i, TextSlot1 + 3 i,
// PrintSlot1 + 3 i for slot i counted from 0.
constexpr DriverCall slotCall(DriverCall first, std::size_t slot, std::size_t stride)
{
    return static_cast<DriverCall>(static_cast<std::size_t>(first) + slot * stride);
}

// The location of a call: the offset of the call in the module's code.
constexpr std::uint16_t stepLocation(DriverCall call)
{
    return static_cast<std::uint16_t>(0x0030 + 0x0A * static_cast<unsigned>(call));
}

} // namespace tidemark
