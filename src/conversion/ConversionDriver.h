#pragma once

#include "conversion/DelimitedReader.h"
#include "conversion/FieldLayout.h"
#include "conversion/FixedField.h"
#include "conversion/LineWriter.h"
#include "conversion/StepLocation.h"
#include "runtime/Runtime.h"

#include <array>
#include <string>

namespace tidemark {

// The program's own main sequence, the module TIDEMARK: shows the explanation, asks for the two
// names, opens the input and the output, and copies the input record by record into fixed-width
// lines until the input has no more data; then it ends the program. It decides nothing but the
// loop test and checks no result: every step succeeds or raises.
class ConversionDriver {
public:
    explicit ConversionDriver(Runtime& runtime);

    // Never returns: the last step ends the program.
    [[noreturn]] void run();

private:
    void at(DriverCall call) { m_runtime.setLocation(stepLocation(call)); }
    void titleLine(DriverCall locateCall, int row, int column, std::string_view text);
    void askName(DriverCall locateCall, int row, std::string_view prompt, std::string& answer);
    void readRecord();
    void writeRecord();

    Runtime& m_runtime;
    DelimitedReader m_reader;
    LineWriter m_writer;
    std::string m_inputFileName;
    std::string m_outputBaseName;
    std::array<FixedField, FieldLayout::SlotCount> m_slots;
};

} // namespace tidemark
