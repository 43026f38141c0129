#pragma once

#include <string>
#include <vector>

namespace tidemark::test {

// Other programs that read or write CSV, run as a shell runs them, for tests that hold the
// program's files against real peers: Python's csv module, Miller, csvkit.
struct ToolRun {
    int status = -1;
    std::string output; // standard output
};

// Runs `arguments` (the program first, found on the PATH) with standard output captured.
ToolRun runTool(const std::vector<std::string>& arguments);

// Runs a command line through the shell with standard output captured; the status is -1 when the
// shell could not start or did not exit.
ToolRun runShell(const std::string& command);

// The rows that Python's csv.reader (default dialect, the file opened with newline='' and every
// byte read as one character) gives for the file, without the empty rows of empty lines, as JSON:
// an array of arrays of strings, in the form of json.dumps(..., ensure_ascii=False).
std::string pythonCsvRows(const std::string& path);

// The rows, header first, that Miller (`mlr --icsv --ojson cat`) or csvkit (`csvjson`, no type
// inference) reads from a UTF-8 CSV file with a header row, in the same JSON form. Numbers are
// taken as the text they were written in, and csvkit's null for an empty cell as an empty value.
std::string millerCsvRows(const std::string& path);
std::string csvkitCsvRows(const std::string& path);

// `rows` in the same JSON form, for comparing with the peers' rows.
std::string jsonRows(const std::vector<std::vector<std::string>>& rows);

} // namespace tidemark::test
