/*
 * Builds the fixed texts that the command line prints: the help, the version line and the message
 * for a usage error. The functions only hand text back; writing it to a stream and choosing the
 * exit status are left to the caller. They share no mutable state and may be called in any order.
 * The help is a view of constant data, while the other two build a new string on each call.
 */
#include "cli/UsageText.h"

#ifndef TIDEMARK_VERSION
#error "the build defines TIDEMARK_VERSION, the project's version"
#endif

namespace tidemark {

namespace {

// The adjacent literals join into one at compile time, so each piece has to carry its own \n or
// two help lines run together. The view takes its length from the first NUL, so the text must not
// contain one. The limits, defaults and exit codes are plain words here, tied to no constant: a
// change to an option's behaviour has to be repeated in this text by hand.
constexpr std::string_view HelpText
    = "Usage: tidemark [OPTION]... INPUT OUTPUT\n"
      "  or:  tidemark -r [OPTION]... INPUT OUTPUT\n"
      "  or:  tidemark --infer [OPTION]... INPUT OUTPUT\n"
      "  or:  tidemark\n"
      "Convert the delimited file INPUT (values separated by commas, text optionally in\n"
      "double quotes) into OUTPUT, a file of fixed-width slots: by default every field\n"
      "of a record becomes one line of its slot's width followed by CR LF.\n"
      "With -r, convert the fixed-width file INPUT back into the CSV file OUTPUT.\n"
      "With --infer, write to OUTPUT a layout file that fits every value of INPUT.\n"
      "Without arguments, ask for the two file names in a dialogue.\n"
      "\n"
      "INPUT and OUTPUT are paths; - is standard input or standard output.\n"
      "OUTPUT is created or replaced; no extension is added to it.\n"
      "\n"
      "The slots:\n"
      "  -w, --widths=LIST     the slot widths, comma-separated: 1 to 10000 of them, each\n"
      "                          1 to 32767 (default 25,15,8,20,15,2,20,50)\n"
      "  -l, --layout=FILE     the slots from a layout file: a CSV file with the columns\n"
      "                          column,length and optionally start, align, pad\n"
      "                          (the schema of in2csv -s serves unchanged)\n"
      "      --lines=SHAPE     what a line of the fixed-width file holds: 'field' (one\n"
      "                          field, the default) or 'record' (the slots side by side)\n"
      "      --line-end=END    the line end of the fixed-width file: 'crlf' (default),\n"
      "                          'lf' or 'none'\n"
      "\n"
      "The delimited side:\n"
      "      --csv             read INPUT as RFC 4180 CSV, not by the BASIC rules: a row\n"
      "                          a record, \"\" for a quote, blanks and every byte as data\n"
      "      --header          the first record holds the column names: not converted,\n"
      "                          checked against the layout's names; with -r, the names\n"
      "                          are written as the first row\n"
      "  -e, --encoding=NAME   the character set of the fixed-width file (CP437, CP850,\n"
      "                          ISO-8859-1, UTF-8, ...); the delimited side is UTF-8,\n"
      "                          widths count NAME's bytes, no character is cut in two\n"
      "\n"
      "Cut values:\n"
      "      --strict          a value longer than its slot, or a line of the input that\n"
      "                          does not hold exactly one record, is an error\n"
      "  -q, --quiet           no warning line when values were cut\n"
      "\n"
      "Other directions:\n"
      "  -r, --reverse         the fixed-width file INPUT back to the CSV file OUTPUT\n"
      "                          (RFC 4180, CR LF, pads trimmed by the slots' alignment)\n"
      "      --infer           write a layout file for INPUT to OUTPUT\n"
      "\n"
      "      --progress        show a progress line on standard error\n"
      "      --no-progress     never show it (by default it is shown when standard error\n"
      "                          is a terminal and the conversion takes half a second)\n"
      "  -h, --help            display this help and exit\n"
      "  -V, --version         output version information and exit\n"
      "\n"
      "Exit status:\n"
      "  0    the conversion ended normally (also when values were cut)\n"
      "  2    a usage error (also a bad layout file)\n"
      "  N    run-time error N, for example 50 FIELD overflow, 53 File not found,\n"
      "         59 Bad record length, 61 Disk full, 62 Input past end of file\n"
      "  128+N  ended by signal N: SIGINT, SIGTERM and SIGHUP after a whole record\n"
      "\n"
      "The input rules, layout files, the record table and the dialogue: man tidemark\n";

} // namespace

// The view points into a string literal, so it stays valid for the whole run and the caller has
// nothing to free.
std::string_view UsageText::help()
{
    return HelpText;
}

std::string UsageText::version()
{
    // The first operand is made a std::string because two literals cannot be added with +.
    // TIDEMARK_VERSION has to expand to a quoted string: "1.2" gives "tidemark 1.2\n", while a
    // bare 1.2 would not compile.
    return std::string("tidemark ") + TIDEMARK_VERSION + "\n";
}

// Copies `what` unchanged, so text taken from the user should go through quoteName or quoteValue
// first if the message is to stay on one line.
std::string UsageText::usageError(std::string_view what)
{
    std::string out = "tidemark: ";
    // Appended by its length, so `what` needs no terminating NUL and may be a slice of a longer
    // string.
    out += what;
    // The leading \n ends the message line, so `what` comes without a line end: "no OUTPUT" gives
    // "tidemark: no OUTPUT\n" and then the hint.
    out += "\nTry 'tidemark --help' for more information.\n";
    return out;
}

} // namespace tidemark
