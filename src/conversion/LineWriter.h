#pragma once

#include <string>
#include <string_view>

namespace tidemark {

class Runtime;

// The print statement: beginWrite makes a file channel the target of the next print, printLine
// writes one string and a line end to the current target (the screen by default) and ends the
// statement.
class LineWriter {
public:
    explicit LineWriter(Runtime& runtime)
        : m_runtime(runtime)
    {
    }

    void beginWrite(int number);
    void printLine(std::string_view text);

private:
    void makeRoom(std::size_t length);
    void endPrint();

    Runtime& m_runtime;
};

// a followed by b, unchanged; above 32767 bytes in all raises 5.
std::string concatStrings(std::string_view a, std::string_view b);

} // namespace tidemark
