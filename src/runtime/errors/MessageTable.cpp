/*
 * Maps message numbers to fixed texts through one constant table. messageText() searches it for an
 * exact number, and errorText() first converts small error numbers to their table numbers, then
 * falls back to a general text if the search finds nothing. The views returned point at string
 * literals, so they stay valid for the whole run and need no allocation.
 */
#include "runtime/errors/MessageTable.h"

#include <array>
#include <utility>

namespace tidemark {

namespace {

// One table row; the text is a view, so it has to refer to storage that outlives the table, as a
// literal does.
struct Message {
    std::uint16_t number = 0;
    std::string_view text;
};

// The array size is deduced from the rows, which is why each one spells out its type. Numbers are
// hexadecimal: error 53 is 35h and so sits at 0x1035. Blanks at the ends of texts such as " in "
// and "module " matter, because the report joins the pieces without adding separators.
constexpr std::array Messages = {
    // Error texts, 1000h + the error number.
    Message{0x1002, "Syntax error"},
    Message{0x1003, "RETURN without GOSUB"},
    Message{0x1004, "Out of DATA"},
    Message{0x1005, "Illegal function call"},
    Message{0x1006, "Overflow"},
    Message{0x1007, "Out of memory"},
    Message{0x1009, "Subscript out of range"},
    Message{0x100A, "Duplicate definition"},
    Message{0x100B, "Division by zero"},
    Message{0x100D, "Type mismatch"},
    Message{0x100E, "Out of string space"},
    Message{0x1010, "String formula too complex"},
    Message{0x1013, "No RESUME"},
    Message{0x1014, "RESUME without error"},
    Message{0x1018, "Device timeout"},
    Message{0x1019, "Device fault"},
    Message{0x101B, "Out of paper"},
    Message{0x1027, "CASE ELSE expected"},
    Message{0x1028, "Variable required"},
    Message{0x1032, "FIELD overflow"},
    Message{0x1033, "Internal error"},
    Message{0x1034, "Bad file name or number"},
    Message{0x1035, "File not found"},
    Message{0x1036, "Bad file mode"},
    Message{0x1037, "File already open"},
    Message{0x1038, "FIELD statement active"},
    Message{0x1039, "Device I/O error"},
    Message{0x103A, "File already exists"},
    Message{0x103B, "Bad record length"},
    Message{0x103D, "Disk full"},
    Message{0x103E, "Input past end of file"},
    Message{0x103F, "Bad record number"},
    Message{0x1040, "Bad file name"},
    Message{0x1043, "Too many files"},
    Message{0x1044, "Device unavailable"},
    Message{0x1045, "Communication-buffer overflow"},
    Message{0x1046, "Permission denied"},
    Message{0x1047, "Disk not ready"},
    Message{0x1048, "Disk-media error"},
    Message{0x1049, "Advanced feature unavailable"},
    Message{0x104A, "Rename across disks"},
    Message{0x104B, "Path/File access error"},
    Message{0x104C, "Path not found"},
    Message{0x10FF, "Unprintable error"},

    // Messages of the run-time.
    Message{0x8000, "Redo from start"},
    Message{0x8007, "Hit any key to return to system"},
    Message{0x8008, " in "},
    Message{0x800B, "module "},
    Message{0x800C, " at address "},
    Message{0x800D, "*Break*"},

    // Fatal internal failures and start-up failures.
    Message{0x9000, "String space corrupt"},
    Message{0x9007, "Out of stack space"},
    Message{0x9800, "Requires DOS 2.10 or later"},
    Message{0x9801, "Error during run-time initialization"},
    Message{0x9802, "Out of memory"},
    Message{0x9803, "DOS memory-arena error"},
    Message{0x9804, "Far heap corrupt"},

    // Low-level fatal texts of the platform layer; each line ends with CR LF.
    Message{0x9A00, "R6000\r\n- stack overflow\r\n"},
    Message{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    Message{0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    Message{0x9AFF, "run-time error "},
};

} // namespace

std::optional<std::string_view> MessageTable::messageText(std::uint16_t number)
{
    // A linear search, so the order of rows does not matter to it; if a number appeared twice, the
    // first row would win.
    for (const Message& message : Messages) {
        if (message.number == number)
            return message.text;
    }
    return std::nullopt;
}

std::string_view MessageTable::errorText(std::uint16_t code)
{
    // Code 11 (0Bh) becomes 0x100B, "Division by zero", while 0x9802 is looked up unchanged. Code
    // 0 becomes 0x1000, which has no row, and so gets the fallback.
    std::uint16_t number = code < 0x100 ? static_cast<std::uint16_t>(0x1000 + code) : code;
    if (auto text = messageText(number))
        return *text;
    // Dereferenced without a check, so the table must keep its 0x10FF row.
    return *messageText(UnprintableError);
}

} // namespace tidemark
