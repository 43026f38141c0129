#include "conversion/ConversionDriver.h"

#include "runtime/Runtime.h"
#include "runtime/startup/Termination.h"

namespace tidemark {

namespace {

constexpr int InputFile = 1;
constexpr int OutputFile = 2;
constexpr int DefaultRecordLength = -1;

constexpr std::string_view Title1 = "This program converts DELIMITED files to Basic random files.";
constexpr std::string_view Title2 = "                 (BASIC SEQUENTIAL)";
constexpr std::string_view Title3 = "The file must be in the same directory as this program";
constexpr std::string_view Title4 = "and this program must be started in the directory it is";
constexpr std::string_view Title5 = "located in. The resulting file will have a .dat extension.";
constexpr std::string_view Title6 = "***** CTRL-BREAK to exit *****";
constexpr std::string_view Prompt1 = "Enter DELIMITED file name including extension ";
constexpr std::string_view Prompt2 = "Enter output file name (without extension) ";

} // namespace

ConversionDriver::ConversionDriver(Runtime& runtime)
    : m_runtime(runtime)
    , m_reader(runtime)
    , m_writer(runtime)
    , m_slots{FixedField(FieldLayout::Widths[0]), FixedField(FieldLayout::Widths[1]),
          FixedField(FieldLayout::Widths[2]), FixedField(FieldLayout::Widths[3]),
          FixedField(FieldLayout::Widths[4]), FixedField(FieldLayout::Widths[5]),
          FixedField(FieldLayout::Widths[6]), FixedField(FieldLayout::Widths[7])}
{
}

void ConversionDriver::titleLine(DriverCall locateCall, int row, int column, std::string_view text)
{
    at(locateCall);
    const std::uint16_t words[]
        = {4, 1, static_cast<std::uint16_t>(row), 1, static_cast<std::uint16_t>(column)};
    m_runtime.screen().locate(words);
    at(static_cast<DriverCall>(static_cast<unsigned>(locateCall) + 1));
    m_writer.printLine(text);
}

void ConversionDriver::askName(
    DriverCall locateCall, int row, std::string_view prompt, std::string& answer)
{
    auto call = static_cast<unsigned>(locateCall);
    at(locateCall);
    const std::uint16_t words[] = {4, 1, static_cast<std::uint16_t>(row), 1, 10};
    m_runtime.screen().locate(words);
    at(static_cast<DriverCall>(call + 1));
    // Whatever was written out stands in its file while the prompt waits.
    m_runtime.channels().gathering().handOver();
    m_runtime.lineInput().keyboardInput(prompt, InputDescription{});
    at(static_cast<DriverCall>(call + 2));
    m_reader.readField(answer);
    at(static_cast<DriverCall>(call + 3));
    m_reader.endRead();
}

void ConversionDriver::run()
{
    at(DriverCall::ClearScreen);
    m_runtime.screen().clearScreen();
    titleLine(DriverCall::LocateTitle1, 9, 10, Title1);
    titleLine(DriverCall::LocateTitle2, 10, 10, Title2);
    titleLine(DriverCall::LocateTitle3, 12, 10, Title3);
    titleLine(DriverCall::LocateTitle4, 13, 10, Title4);
    titleLine(DriverCall::LocateTitle5, 14, 10, Title5);
    titleLine(DriverCall::LocateTitle6, 15, 25, Title6);
    askName(DriverCall::LocatePrompt1, 17, Prompt1, m_inputFileName);
    askName(DriverCall::LocatePrompt2, 19, Prompt2, m_outputBaseName);

    at(DriverCall::OpenInput);
    m_runtime.channels().openChannel(
        m_inputFileName, ChannelMode::Input, DefaultRecordLength, InputFile);
    at(DriverCall::FormOutputName);
    std::string outputName = concatStrings(m_outputBaseName, ".DAT");
    at(DriverCall::OpenOutput);
    m_runtime.channels().openChannel(
        outputName, ChannelMode::Output, DefaultRecordLength, OutputFile);

    for (;;) {
        // A stop asked for by a signal ends the program here, between two whole records.
        m_runtime.checkStopRequest();
        at(DriverCall::AtEnd);
        if (m_reader.atEnd(InputFile) != 0)
            break;
        readRecord();
        writeRecord();
    }

    at(DriverCall::EndProgram);
    Termination::endProgram(m_runtime);
}

void ConversionDriver::readRecord()
{
    at(DriverCall::BeginRead);
    m_reader.beginRead(InputFile);
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        at(slotCall(DriverCall::ReadSlot1, slot, 1));
        m_reader.readField(m_slots[slot]);
    }
    at(DriverCall::EndRead);
    m_reader.endRead();
}

void ConversionDriver::writeRecord()
{
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        at(slotCall(DriverCall::BeginWrite1, slot, 3));
        m_writer.beginWrite(OutputFile);
        at(slotCall(DriverCall::TextSlot1, slot, 3));
        std::string_view text = fixedFieldText(m_slots[slot]);
        at(slotCall(DriverCall::PrintSlot1, slot, 3));
        m_writer.printLine(text);
    }
}

} // namespace tidemark
