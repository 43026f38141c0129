#include "cli/Diagnostic.h"

#include "cli/QuoteName.h"
#include "runtime/errors/MessageTable.h"

namespace tidemark {

namespace {

constexpr std::string_view Program = "tidemark: ";

} // namespace

std::string Diagnostic::dataError(
    std::string_view input, const DataPosition& position, std::uint16_t code)
{
    std::string out(Program);
    out += quoteName(input);
    out += ':';
    out += std::to_string(position.line);
    out += ": record ";
    out += std::to_string(position.record);
    out += ", field ";
    out += std::to_string(position.field);
    out += ": ";
    out += MessageTable::errorText(code);
    out += '\n';
    return out;
}

std::string Diagnostic::recordError(std::string_view input, std::uint64_t record,
    std::string_view field, std::uint16_t code, std::string_view detail)
{
    std::string out(Program);
    out += input;
    out += ": record ";
    out += std::to_string(record);
    out += ", ";
    out += field;
    out += ": ";
    out += MessageTable::errorText(code);
    if (!detail.empty()) {
        out += " (";
        out += detail;
        out += ')';
    }
    out += '\n';
    return out;
}

std::string Diagnostic::fileError(std::string_view operand, std::uint16_t code)
{
    std::string out(Program);
    out += quoteName(operand);
    out += ": ";
    out += MessageTable::errorText(code);
    out += '\n';
    return out;
}

std::string Diagnostic::plainError(std::uint16_t code)
{
    std::string out(Program);
    out += MessageTable::errorText(code);
    out += '\n';
    return out;
}

std::string Diagnostic::layoutProblem(std::string_view file, const LayoutFile::Problem& problem)
{
    std::string out(file);
    if (problem.line != 0) {
        out += ':';
        out += std::to_string(problem.line);
    }
    out += ": ";
    out += problem.what;
    if (problem.value) {
        out += " '";
        out += *problem.value;
        out += '\'';
    }
    if (!problem.detail.empty()) {
        out += " (";
        out += problem.detail;
        out += ')';
    }
    return out;
}

} // namespace tidemark
