#include "support/ExpectedOutput.h"

#include "conversion/FieldLayout.h"
#include "runtime/errors/ErrorReport.h"

namespace tidemark::test {

const std::string TitleOutput = "This program converts DELIMITED files to Basic random files.\r\n"
                                "                 (BASIC SEQUENTIAL)\r\n"
                                "The file must be in the same directory as this program\r\n"
                                "and this program must be started in the directory it is\r\n"
                                "located in. The resulting file will have a .dat extension.\r\n"
                                "***** CTRL-BREAK to exit *****\r\n";

std::string promptsOutput(const std::string& inputName, const std::string& baseName)
{
    return "Enter DELIMITED file name including extension ? " + inputName + "\r\n"
        + "Enter output file name (without extension) ? " + baseName + "\r\n";
}

std::string reportLine(std::uint16_t code, DriverCall call)
{
    return std::string(ErrorReport::report(code, stepLocation(call)).view());
}

std::string record(const std::array<std::string, 8>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string line = fields[i];
        line.resize(FieldLayout::Widths[i], ' ');
        out += line + "\r\n";
    }
    return out;
}

} // namespace tidemark::test
