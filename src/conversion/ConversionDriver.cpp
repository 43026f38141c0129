/*
 * Runs the conversion from title screen to program end: it shows the explanation, asks for two
 * names, opens both channels and leaves the copying to the record loop. Before each runtime call,
 * at() sets the location of that step, so the runtime already holds the right place if the call
 * raises. No result is checked here, because a failing step leaves by raising.
 */
#include "conversion/ConversionDriver.h"

#include "runtime/Runtime.h"

namespace tidemark {

namespace {

// run() opens the channels under these numbers and the constructor gives the same two to the
// record loop, so both uses must agree.
constexpr int InputFile = 1;
constexpr int OutputFile = 2;
constexpr int DefaultRecordLength = -1;
constexpr int PromptColumn = 10;

constexpr std::string_view Title1 = "This program converts DELIMITED files to Basic random files.";
constexpr std::string_view Title2 = "                 (BASIC SEQUENTIAL)";
constexpr std::string_view Title3 = "The file must be in the same directory as this program";
constexpr std::string_view Title4 = "and this program must be started in the directory it is";
constexpr std::string_view Title5 = "located in. The resulting file will have a .dat extension.";
constexpr std::string_view Title6 = "***** CTRL-BREAK to exit *****";
constexpr std::string_view Prompt1 = "Enter DELIMITED file name including extension ";
constexpr std::string_view Prompt2 = "Enter output file name (without extension) ";

// Shown in array order; row 11 stays free between the heading and the instructions.
constexpr std::array<ConversionDriver::TitleLine, 6> TitleLines = {{
    {DriverCall::LocateTitle1, DriverCall::PrintTitle1, 9, 10, Title1},
    {DriverCall::LocateTitle2, DriverCall::PrintTitle2, 10, 10, Title2},
    {DriverCall::LocateTitle3, DriverCall::PrintTitle3, 12, 10, Title3},
    {DriverCall::LocateTitle4, DriverCall::PrintTitle4, 13, 10, Title4},
    {DriverCall::LocateTitle5, DriverCall::PrintTitle5, 14, 10, Title5},
    {DriverCall::LocateTitle6, DriverCall::PrintTitle6, 15, 25, Title6},
}};

constexpr ConversionDriver::Question InputQuestion = {DriverCall::LocatePrompt1,
    DriverCall::InputPrompt1, DriverCall::ReadPrompt1, DriverCall::EndPrompt1, 17, Prompt1};
constexpr ConversionDriver::Question OutputQuestion = {DriverCall::LocatePrompt2,
    DriverCall::InputPrompt2, DriverCall::ReadPrompt2, DriverCall::EndPrompt2, 19, Prompt2};

} // namespace

ConversionDriver::ConversionDriver(Runtime& runtime, ReadPath path)
    : m_runtime(runtime)
    , m_reader(runtime)
    , m_writer(runtime)
    , m_records(runtime, RecordLayout(), InputFile, OutputFile, path)
{
}

void ConversionDriver::titleLine(const TitleLine& line)
{
    at(line.locate);
    m_runtime.screen().locate({.row = line.row, .column = line.column});
    at(line.print);
    m_writer.printLine(line.text);
}

// The order matters: keyboardInput gathers the typed line, readField takes its value from there,
// and endRead closes the statement.
void ConversionDriver::askName(const Question& question, std::string& answer)
{
    at(question.locate);
    m_runtime.screen().locate({.row = question.row, .column = PromptColumn});
    at(question.input);
    // Whatever was written out stands in its file while the prompt waits.
    m_runtime.channels().gathering().handOver();
    m_runtime.lineInput().keyboardInput(question.prompt, InputDescription{});
    at(question.read);
    // No beginRead comes before this, so the value has to come from the typed line and not from a
    // channel.
    m_reader.readField(answer);
    at(question.end);
    m_reader.endRead();
}

void ConversionDriver::run()
{
    at(DriverCall::ClearScreen);
    m_runtime.screen().clearScreen();
    for (const TitleLine& line : TitleLines)
        titleLine(line);
    askName(InputQuestion, m_inputFileName);
    askName(OutputQuestion, m_outputBaseName);

    at(DriverCall::OpenInput);
    // The input is opened first, so a name that cannot be opened raises before the output is
    // touched.
    m_runtime.channels().openChannel(
        m_inputFileName, ChannelMode::Input, DefaultRecordLength, InputFile);
    at(DriverCall::FormOutputName);
    // The extension is added whatever was typed: OUT gives OUT.DAT, and OUT.TXT gives OUT.TXT.DAT.
    std::string outputName = concatStrings(m_outputBaseName, ".DAT");
    at(DriverCall::OpenOutput);
    m_runtime.channels().openChannel(
        outputName, ChannelMode::Output, DefaultRecordLength, OutputFile);

    m_records.run();

    at(DriverCall::EndProgram);
    // run() is declared noreturn, so this call must not come back.
    m_runtime.endProgram();
}

} // namespace tidemark
