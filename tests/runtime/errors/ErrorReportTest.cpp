/*
 * Compares error reports byte for byte and checks the message texts they are built from. A report
 * takes its text from the code and, except for start-up failures, adds the module name and the
 * location. Numbers without a text of their own fall back to a common one.
 */
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/MessageTable.h"
#include "runtime/errors/RuntimeError.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tidemark {
namespace {

TEST(ErrorReport, BytesOfEveryKindOfReport)
{
    const struct {
        const char* name;
        std::uint16_t code;
        // Printed after the fixed 0E3F: as four hexadecimal digits, so 0x0030 becomes 0030.
        std::uint16_t location;
        std::string bytes;
    } cases[] = {
        {"error with a text", ErrFileNotFound, 0x0102,
            "\r\nFile not found in module TIDEMARK at address 0E3F:0102\r\n"},
        {"error without a text", 100, 0x0030,
            "\r\nUnprintable error in module TIDEMARK at address 0E3F:0030\r\n"},
        {"error 255 has the same text", 255, 0xFFFF,
            "\r\nUnprintable error in module TIDEMARK at address 0E3F:FFFF\r\n"},
        {"hexadecimal digits in upper case, with leading zeros", ErrDiskFull, 0x00AB,
            "\r\nDisk full in module TIDEMARK at address 0E3F:00AB\r\n"},
        {"fatal internal failure", CodeStringSpaceCorrupt, 0xC0DE,
            "\r\nString space corrupt in module TIDEMARK at address 0E3F:C0DE\r\n"},
        {"out of stack space", CodeOutOfStackSpace, 0x0030,
            "\r\nOut of stack space in module TIDEMARK at address 0E3F:0030\r\n"},
        // From 9400h on the report has no " in "; nothing in the table lies there.
        {"a code from 9400h", 0x9400, 0x0030,
            "\r\nUnprintable errormodule TIDEMARK at address 0E3F:0030\r\n"},
        {"start-up failure", 0x9800, 0x0030, "\r\nRequires DOS 2.10 or later\r\n"},
        {"start-up out of memory", CodeStartupOutOfMemory, 0, "\r\nOut of memory\r\n"},
        {"a start-up code without a text", 0x9805, 0x0030, "\r\nUnprintable error\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is copied into a string at once, so the comparison does not depend on how long
        // the object returned by report() lives.
        EXPECT_EQ(std::string(ErrorReport::report(c.code, c.location).view()), c.bytes);
    }
}

TEST(MessageTable, EveryErrorThisProgramRaisesHasItsText)
{
    // The steps, the host-error mapping and the device errors raise only these.
    const struct {
        // Written as plain numbers and not as the named constants, so that a constant with a
        // changed value cannot hide a wrong text.
        std::uint16_t code;
        std::string_view text;
    } cases[] = {
        {5, "Illegal function call"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {11, "Division by zero"},
        {14, "Out of string space"},
        {24, "Device timeout"},
        {25, "Device fault"},
        {27, "Out of paper"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {64, "Bad file name"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {72, "Disk-media error"},
        {75, "Path/File access error"},
        {76, "Path not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MessageTable::errorText(c.code), c.text);
    }
}

TEST(MessageTable, NumbersWithoutATextHaveNone)
{
    // The numbers lie in gaps between the errors that have a text, and above them.
    for (std::uint16_t code : std::initializer_list<std::uint16_t>{1, 8, 12, 60, 100, 254}) {
        SCOPED_TRACE(code);
        // messageText looks errors up under 1000h plus their number, so error 100 is 1064h, and
        // reports a missing text as no result. errorText takes the bare number and puts the common
        // text in its place.
        EXPECT_FALSE(MessageTable::messageText(static_cast<std::uint16_t>(0x1000 + code)));
        EXPECT_EQ(MessageTable::errorText(code), "Unprintable error");
    }
    // These messages are not errors and are looked up by their own constants, without adding 1000h
    // here.
    EXPECT_EQ(
        MessageTable::messageText(MessageTable::HitAnyKey), "Hit any key to return to system");
    EXPECT_EQ(MessageTable::messageText(MessageTable::Break), "*Break*");
    EXPECT_EQ(MessageTable::messageText(MessageTable::RedoFromStart), "Redo from start");
}

} // namespace
} // namespace tidemark
