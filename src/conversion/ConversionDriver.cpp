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

ConversionDriver::ConversionDriver(Runtime& runtime, ReadPath path)
    : m_runtime(runtime)
    , m_reader(runtime)
    , m_writer(runtime)
    , m_records(runtime, RecordLayout(), InputFile, OutputFile, path)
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

    m_records.run();

    at(DriverCall::EndProgram);
    Termination::endProgram(m_runtime);
}

} // namespace tidemark
