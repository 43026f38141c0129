#pragma once

namespace tidemark {

class StandardStreams;
class Terminal;

// The bytes that the keyboard device and the CON device read: standard input when it is
// redirected (or when there is no terminal), else the bytes typed on the terminal, as they come,
// without the line editor and without key translation.
class KeyboardBytes {
public:
    static constexpr int EndOfInput = -1;
    static constexpr int Failed = -2; // standard input cannot be read

    KeyboardBytes(StandardStreams& streams, Terminal* terminal);

    // The next byte, EndOfInput when the input ended, or Failed; a signal does not end the
    // wait.
    int readByte();

private:
    StandardStreams& m_streams;
    Terminal* m_terminal = nullptr;
};

} // namespace tidemark
