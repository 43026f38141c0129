/*
 * Turns a CSV file, or rows already in memory, into one JSON text form so that a test can compare
 * them as plain strings. The peers run as command lines: runTool quotes the arguments, runShell
 * hands the line to the shell and gathers its output, and small Python scripts rewrite what a peer
 * read. jsonRows builds the same text directly, so its escapes and separators have to stay those
 * of Python's json.dumps.
 */
#include "support/PeerTools.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace tidemark::test {

namespace {

// Within single quotes the shell takes all characters literally except the quote itself, which has
// to close the quoting, stand escaped and open it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void appendJsonString(std::string& out, const std::string& value)
{
    out += '"';
    for (char c : value) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass for a control
        // character below 0x20 without this cast.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                std::array<char, 8> escape{};
                std::snprintf(escape.data(), escape.size(), "\\u%04x", byte);
                out += escape.data();
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Every byte as one character: Latin-1 gives each byte the code point of its value, and the
// JSON is then written back as those bytes, so that any file's rows compare byte for byte.
constexpr const char* PythonRows = R"(
import csv, json, sys
csv.field_size_limit(sys.maxsize)
with open(sys.argv[1], newline='', encoding='latin-1') as f:
    rows = [row for row in csv.reader(f) if row]
sys.stdout.buffer.write(json.dumps(rows, ensure_ascii=False).encode('latin-1'))
)";

constexpr const char* PeerRows = R"(
import json, subprocess, sys
tool, path = sys.argv[1], sys.argv[2]
command = ['mlr', '--icsv', '--ojson', 'cat', path] if tool == 'mlr' else ['csvjson', '-I', path]
text = subprocess.run(command, capture_output=True, check=True).stdout
records = json.loads(text, parse_int=str, parse_float=str)
header = list(records[0].keys()) if records else []
rows = [header] + [['' if record[name] is None else record[name] for name in header]
                   for record in records]
sys.stdout.buffer.write(json.dumps(rows, ensure_ascii=False).encode('utf-8'))
)";

std::string peerRows(const char* tool, const std::string& path)
{
    // With -c, Python puts the tool in sys.argv[1] and the path in sys.argv[2]. The failure text
    // does not begin with [, so it cannot equal rows, and the failed comparison names the tool.
    ToolRun run = runTool({"python3", "-c", PeerRows, tool, path});
    return run.status == 0 ? run.output : std::string(tool) + " failed";
}

} // namespace

std::string millerCsvRows(const std::string& path)
{
    return peerRows("mlr", path);
}

std::string csvkitCsvRows(const std::string& path)
{
    return peerRows("csvjson", path);
}

ToolRun runTool(const std::vector<std::string>& arguments)
{
    std::string command;
    // An empty argument still adds '', so it keeps its place, and the command is empty only before
    // the first word.
    for (const std::string& argument : arguments)
        command += (command.empty() ? "" : " ") + shellQuoted(argument);
    return runShell(command + " 2>/dev/null");
}

ToolRun runShell(const std::string& command)
{
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    // Read to the end before pclose, which waits for the command: one that still had output to
    // write could not finish normally. Appending by count keeps null bytes.
    for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.output.append(buffer.data(), count);
    const int status = ::pclose(pipe);
    // A program the shell cannot find shows up as the shell's own exit status 127, not as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string pythonCsvRows(const std::string& path)
{
    ToolRun run = runTool({"python3", "-c", PythonRows, path});
    return run.status == 0 ? run.output : "python3 failed";
}

std::string jsonRows(const std::vector<std::vector<std::string>>& rows)
{
    std::string out = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Separators are a comma and a space at both levels: the rows {a, b} and {c} give [["a",
        // "b"], ["c"]], and no rows give [].
        out += r == 0 ? "[" : ", [";
        for (std::size_t f = 0; f < rows[r].size(); ++f) {
            if (f != 0)
                out += ", ";
            appendJsonString(out, rows[r][f]);
        }
        out += "]";
    }
    return out + "]";
}

} // namespace tidemark::test
