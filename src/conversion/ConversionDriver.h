#pragma once

#include "conversion/DelimitedReader.h"
#include "conversion/LineWriter.h"
#include "conversion/RecordLoop.h"
#include "conversion/StepLocation.h"
#include "runtime/Runtime.h"

#include <string>
#include <string_view>

namespace tidemark {

// The program's own main sequence, the module TIDEMARK: shows the explanation, asks for the two
// names, opens the input and the output, and copies the input record by record into fixed-width
// lines until the input has no more data; then it ends the program. It decides nothing but the
// loop test and checks no result: every step succeeds or raises.
class ConversionDriver {
public:
    // One line of the explanation: where it stands and the calls that put it there.
    struct TitleLine {
        DriverCall locate = DriverCall::LocateTitle1;
        DriverCall print = DriverCall::PrintTitle1;
        int row = 1;
        int column = 1;
        std::string_view text;
    };
    // One of the two questions: its row, its prompt and the calls that ask it.
    struct Question {
        DriverCall locate = DriverCall::LocatePrompt1;
        DriverCall input = DriverCall::InputPrompt1;
        DriverCall read = DriverCall::ReadPrompt1;
        DriverCall end = DriverCall::EndPrompt1;
        int row = 1;
        std::string_view prompt;
    };

    // `path` is how the record loop reads; the general path alone serves to check the fast one.
    explicit ConversionDriver(Runtime& runtime, ReadPath path = ReadPath::Fast);

    // Never returns: the last step ends the program.
    [[noreturn]] void run();
    // The records written so far, into whatever the output is.
    std::uint64_t recordsWritten() const { return m_records.recordsWritten(); }

private:
    void at(DriverCall call) { m_runtime.setLocation(stepLocation(call)); }
    void titleLine(const TitleLine& line);
    void askName(const Question& question, std::string& answer);

    Runtime& m_runtime;
    DelimitedReader m_reader;
    LineWriter m_writer;
    std::string m_inputFileName;
    std::string m_outputBaseName;
    // The records, with the eight slots, from file number 1 to file number 2.
    RecordLoop m_records;
};

} // namespace tidemark
