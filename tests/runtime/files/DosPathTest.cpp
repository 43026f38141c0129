/*
 * Runs typed DOS names through buildPath, deviceCodeOfName and dosDeviceOfPath and compares the
 * results with one shared table. A row tells either the built path or the error, and its device
 * columns are checked against two different inputs: the run-time device against the typed name,
 * the DOS device against the built path. The accepted rows are used twice more, to show that
 * building a built path changes nothing and that the path in its typed case differs from it only
 * in the case of letters. A row added to the table is therefore checked by all three tests unless
 * it expects an error, which only the first one looks at.
 */
#include "runtime/files/DosPath.h"

#include <string>

#include <gtest/gtest.h>

#include "support/RaisesError.h"

namespace tidemark {
namespace {

using namespace std::string_literals;

// Gives an empty string for zero or fewer times. The table uses it to make names whose length can
// be counted from the call.
std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Thirteen full directory components: "C:\" and these make 120 characters.
const std::string Deep = repeated("abcdefgh\\", 13);
// Objects at namespace level in one file are initialised in the order of their definitions, so
// this one and the typed form above must stay in front of the table that adds to them.
const std::string DeepBuilt = "C:\\" + repeated("ABCDEFGH\\", 13);

// The rows name the members they set, which must follow the order of declaration here; moving a
// member means reordering the rows that use it.
struct Case {
    // A std::string and not a character pointer, because one name has a zero byte inside, which
    // would end a plain C string early.
    std::string name;
    std::string path = {}; // the built path, when `error` is 0
    // Rows with a run-time device also have an error: buildPath knows nothing of these names and
    // refuses the colon at the fifth place, while deviceCodeOfName recognises them.
    std::uint16_t error = 0;
    bool wildcard = false;
    // Compared for refused names as well, so a row that leaves it out states that the name is no
    // run-time device.
    DeviceCode device = DeviceCode::File;
    DosDevice dosDevice = DosDevice::None; // of the built path
};

// The dot is put in only where none was typed: "longname12" becomes LONGNAME.12, but
// "longname12.dat" is refused. At the length limit, 120 characters leave nine: ABCDEFG.X just fits
// and "abcdefgh.x" is one too many. "abcde.xyzzzz" fits because its extension is cut before it
// counts. Fifteen components reach 3 + 15 * 9 = 138, so the limit is passed before the ".." parts
// could shorten the path.
const Case Cases[] = {
    // Plain names: upper case, the start directory's root in front.
    {.name = "abc.txt", .path = "C:\\ABC.TXT"},
    {.name = "x.dat", .path = "C:\\X.DAT"},
    {.name = "my file.csv", .path = "C:\\MY FILE.CSV"},
    {.name = "abc.", .path = "C:\\ABC."},
    {.name = "", .path = "C:\\"},
    {.name = "caf\x82.txt\x7f", .path = "C:\\CAF\x82.TXT"},
    {.name = "\xe1\xe1.dat", .path = "C:\\\xe1\xe1.DAT"},

    // Eight and three: the dot put in, the extension cut.
    {.name = "longname12", .path = "C:\\LONGNAME.12"},
    {.name = "longname.dat", .path = "C:\\LONGNAME.DAT"},
    {.name = "abcdefghijklmno", .path = "C:\\ABCDEFGH.IJK"},
    {.name = "abcdefgh.", .path = "C:\\ABCDEFGH."},
    {.name = "a.text", .path = "C:\\A.TEX"},
    {.name = "longname12.dat", .error = 64},
    {.name = "abcdefghi.j", .error = 64},
    {.name = "a.b.c", .error = 64},
    {.name = "a.b.c\\x", .error = 64},
    {.name = "a.textx.y", .error = 64},

    // Drives: C: is the start directory, every other drive is refused.
    {.name = "C:abc", .path = "C:\\ABC"},
    {.name = "c:\\abc", .path = "C:\\ABC"},
    {.name = "c:", .path = "C:\\"},
    {.name = "d:abc", .error = 68},
    {.name = "A:\\x", .error = 68},
    {.name = "1:x", .error = 68},
    {.name = "\x87:x", .error = 68},

    // Separators: both kinds, copied as typed.
    {.name = "\\data\\x.csv", .path = "C:\\DATA\\X.CSV"},
    {.name = "/data/x.csv", .path = "C:/DATA/X.CSV"},
    {.name = "c:/data\\sub/x", .path = "C:/DATA\\SUB/X"},
    {.name = "data\\", .path = "C:\\DATA\\"},
    {.name = "a\\\\b", .path = "C:\\A\\\\B"},

    // "." and "..".
    {.name = ".\\x", .path = "C:\\X"},
    {.name = "a\\.\\b", .path = "C:\\A\\B"},
    {.name = "a\\..\\b", .path = "C:\\B"},
    {.name = "a/b/../c", .path = "C:\\A/C"},
    {.name = "a\\b\\..", .path = "C:\\A\\"},
    {.name = "a\\.", .path = "C:\\A\\"},
    {.name = ".", .path = "C:\\"},
    {.name = "..", .error = 64},
    {.name = "..\\x", .error = 64},
    {.name = "\\..\\x", .error = 64},
    {.name = "a\\..\\..", .error = 64},
    {.name = "c:..", .error = 64},
    {.name = ".x", .error = 64},
    {.name = "..x", .error = 64},
    {.name = "...", .error = 64},
    {.name = "a\\.profile", .error = 64},
    {.name = ". ", .error = 64},

    // Wildcards: reported for the last component only.
    {.name = "*.csv", .path = "C:\\*.CSV", .wildcard = true},
    {.name = "x\\a?c", .path = "C:\\X\\A?C", .wildcard = true},
    {.name = "a.txt*", .path = "C:\\A.TXT", .wildcard = true},
    {.name = "dir?\\x", .path = "C:\\DIR?\\X"},
    {.name = "a*\\.", .path = "C:\\A*\\"},

    // Refused characters, also where the extension cut would drop them.
    {.name = "a\"b", .error = 64},
    {.name = "a+b", .error = 64},
    {.name = "a,b", .error = 64},
    {.name = "ab:c", .error = 64},
    {.name = "a;b", .error = 64},
    {.name = "a<b", .error = 64},
    {.name = "a=b", .error = 64},
    {.name = "a>b", .error = 64},
    {.name = "a[b", .error = 64},
    {.name = "a]b", .error = 64},
    {.name = "a|b", .error = 64},
    {.name = "a\x01", .error = 64},
    {.name = "a\x1f", .error = 64},
    {.name = "a\tb", .error = 64},
    {.name = "a\0b"s, .error = 64},
    {.name = "a.txt<", .error = 64},
    {.name = "sub\\x\r", .error = 64},

    // The length limit: 129 characters, counted as the path is built.
    {.name = Deep + "abcdefg.x", .path = DeepBuilt + "ABCDEFG.X"},
    {.name = Deep + "abcdefgh.", .path = DeepBuilt + "ABCDEFGH."},
    {.name = Deep + "abcde.xyzzzz", .path = DeepBuilt + "ABCDE.XYZ"},
    {.name = Deep + "abcdefgh.x", .error = 64},
    {.name = Deep + "abcdefghi", .error = 64},
    {.name = repeated("abcdefgh\\", 15) + "..\\..\\..\\x", .error = 64},

    // Run-time device names: four letters and a colon as the fifth character.
    {.name = "KYBD:", .error = 64, .device = DeviceCode::Keyboard},
    {.name = "kybd:", .error = 64, .device = DeviceCode::Keyboard},
    {.name = "scrn:.DAT", .error = 64, .device = DeviceCode::Screen},
    {.name = "Cons:", .error = 64, .device = DeviceCode::Console},
    {.name = "COM1:9600,N,8,1", .error = 64, .device = DeviceCode::Com1},
    {.name = "com2:", .error = 64, .device = DeviceCode::Com2},
    {.name = "LPT1:BIN", .error = 64, .device = DeviceCode::Lpt1},
    {.name = "lpt2:", .error = 64, .device = DeviceCode::Lpt2},
    {.name = "LPT3:.DAT", .error = 64, .device = DeviceCode::Lpt3},
    {.name = "PIPE:", .error = 64, .device = DeviceCode::Pipe},
    {.name = "COM3:", .error = 64},
    {.name = "KYB:", .error = 64},
    {.name = "NUL:", .error = 64},
    {.name = "CON:", .error = 64},
    {.name = "KYBD", .path = "C:\\KYBD"},
    {.name = "KYBDX:", .error = 64},

    // DOS device names without a colon: in any directory, with any extension.
    {.name = "NUL", .path = "C:\\NUL", .dosDevice = DosDevice::Null},
    {.name = "nul.dat", .path = "C:\\NUL.DAT", .dosDevice = DosDevice::Null},
    {.name = "sub/con.txt", .path = "C:\\SUB/CON.TXT", .dosDevice = DosDevice::Console},
    {.name = "con", .path = "C:\\CON", .dosDevice = DosDevice::Console},
    {.name = "aux", .path = "C:\\AUX", .dosDevice = DosDevice::Absent},
    {.name = "prn.x", .path = "C:\\PRN.X", .dosDevice = DosDevice::Absent},
    {.name = "com1", .path = "C:\\COM1", .dosDevice = DosDevice::Absent},
    {.name = "com4.dat", .path = "C:\\COM4.DAT", .dosDevice = DosDevice::Absent},
    {.name = "lpt3", .path = "C:\\LPT3", .dosDevice = DosDevice::Absent},
    {.name = "clock$", .path = "C:\\CLOCK$", .dosDevice = DosDevice::Absent},
    {.name = "nul\\x", .path = "C:\\NUL\\X"},
    {.name = "nulx", .path = "C:\\NULX"},
    {.name = "com5", .path = "C:\\COM5"},
    {.name = "cons", .path = "C:\\CONS"},
    {.name = "lpt", .path = "C:\\LPT"},
};

// Makes a text fit for a test message: bytes outside 20h to 7Eh become their two hex digits in
// angle brackets, so the byte 82h is shown as <82>.
std::string printable(const std::string& text)
{
    std::string result;
    for (char c : text) {
        // A plain char may be signed, and 82h would then be negative: it would fail the range test
        // and give a negative index for the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            result += c;
        } else {
            constexpr char Hex[] = "0123456789ABCDEF";
            result += "<";
            // The high half comes first: for 82h the shift gives 8 and the mask below gives 2.
            result += Hex[byte >> 4];
            result += Hex[byte & 15];
            result += ">";
        }
    }
    return result;
}

TEST(DosPath, NamesGiveTheirPathsAndErrors)
{
    for (const Case& row : Cases) {
        SCOPED_TRACE("name \"" + printable(row.name) + "\"");
        // Stands before the error branch so that refused names are checked too; the run-time
        // device names are all among them.
        EXPECT_EQ(deviceCodeOfName(row.name), row.device);
        if (row.error != 0) {
            EXPECT_TRUE(raisesError(row.error, [&] { buildPath(row.name); }));
            continue;
        }
        // Declared outside the macro because the statement given to it runs in a block of its own,
        // and the comparisons below need the result.
        DosPath built;
        ASSERT_NO_THROW(built = buildPath(row.name));
        EXPECT_EQ(printable(built.path), printable(row.path));
        EXPECT_EQ(built.lastComponentIsWildcard, row.wildcard);
        // Asks with the built path, where the name is already in upper case and its directories
        // are resolved. "nul\\x" is no device, since NUL is not the last component there.
        EXPECT_EQ(dosDeviceOfPath(built.path), row.dosDevice);
    }
}

// A built path is its own build, so different ways of writing a name compare equal once built.
TEST(DosPath, BuildingABuiltPathChangesNothing)
{
    for (const Case& row : Cases) {
        if (row.error != 0)
            continue;
        SCOPED_TRACE("path \"" + printable(row.path) + "\"");
        DosPath again;
        // Starts from the path written in the table, not from the result of an earlier build, so
        // the test does not depend on the first one having run.
        ASSERT_NO_THROW(again = buildPath(row.path));
        EXPECT_EQ(printable(again.path), printable(row.path));
    }
}

// The path in the case it was typed is the built path letter for letter, the case of a-z aside.
TEST(DosPath, TheTypedCaseIsThePathWithTheLettersAsTyped)
{
    // These rows show that the typed form passes through the same steps as the path. In
    // "sub\\..\\Data\\longname12" the first two components cancel out, and the dot goes in after
    // eight letters, which gives "C:\\Data\\longname.12".
    const struct {
        std::string name;
        std::string typedCase;
    } cases[] = {
        {"Small.csv", "C:\\Small.csv"},
        {"c:abc", "C:\\abc"},
        {"sub\\..\\Data\\longname12", "C:\\Data\\longname.12"},
        {"/x/./Y.Txt", "C:/x/Y.Txt"},
        {"caf\x82.txt\x7f", "C:\\caf\x82.txt"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DosPath built;
        ASSERT_NO_THROW(built = buildPath(row.name));
        EXPECT_EQ(built.typedCase, row.typedCase);
    }
    // The second half needs no expected values of its own: raising the letters of the typed form
    // must give the built path for all accepted rows of the shared table.
    for (const Case& row : Cases) {
        if (row.error != 0)
            continue;
        SCOPED_TRACE("name \"" + printable(row.name) + "\"");
        const DosPath built = buildPath(row.name);
        std::string upper;
        // Goes letter by letter through upperCaseLetter, which must leave bytes such as E1h as
        // they are, because the built path keeps them unchanged.
        for (char c : built.typedCase)
            upper += upperCaseLetter(c);
        EXPECT_EQ(printable(upper), printable(built.path));
    }
}

} // namespace
} // namespace tidemark
