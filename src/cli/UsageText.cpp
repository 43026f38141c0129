#include "cli/UsageText.h"

#ifndef TIDEMARK_VERSION
#error "the build defines TIDEMARK_VERSION, the project's version"
#endif

namespace tidemark {

namespace {

constexpr std::string_view HelpText
    = "Usage: tidemark [OPTION]... INPUT OUTPUT\n"
      "  or:  tidemark\n"
      "Convert the delimited file INPUT (values separated by commas, text optionally in\n"
      "double quotes) into OUTPUT, a file of fixed-width lines: every field of a record\n"
      "becomes one line of its slot's width followed by CR LF.\n"
      "Without arguments, ask for the two file names in a dialogue.\n"
      "\n"
      "INPUT and OUTPUT are paths; - is standard input or standard output.\n"
      "OUTPUT is created or replaced; no extension is added to it.\n"
      "\n"
      "  -w, --widths=LIST   the slot widths, comma-separated: 1 to 64 of them, each\n"
      "                        1 to 32767 (default 25,15,8,20,15,2,20,50)\n"
      "      --progress      show a progress line on standard error\n"
      "      --no-progress   never show it (by default it is shown when standard error\n"
      "                        is a terminal and the conversion takes half a second)\n"
      "  -h, --help          display this help and exit\n"
      "  -V, --version       output version information and exit\n"
      "\n"
      "Exit status:\n"
      "  0    the conversion ended normally\n"
      "  2    a usage error\n"
      "  N    run-time error N, for example 53 File not found, 61 Disk full,\n"
      "         62 Input past end of file\n"
      "  128+N  ended by signal N: SIGINT, SIGTERM and SIGHUP after a whole record\n"
      "\n"
      "The input rules, the record table and the dialogue: man tidemark\n";

} // namespace

std::string_view UsageText::help()
{
    return HelpText;
}

std::string UsageText::version()
{
    return std::string("tidemark ") + TIDEMARK_VERSION + "\n";
}

std::string UsageText::usageError(std::string_view what)
{
    std::string out = "tidemark: ";
    out += what;
    out += "\nTry 'tidemark --help' for more information.\n";
    return out;
}

} // namespace tidemark
