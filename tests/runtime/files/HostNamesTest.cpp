/*
 * Checks how DOS paths find their host files: the aliases given to host names that are no short
 * names, the match of one path component against a directory's names, and the resolving of whole
 * paths. The first two are tested as pure functions over lists of names, with names in UTF-8 and
 * components and aliases in code page 437. The path tests run over a real directory tree that the
 * fixture builds, with a fault-injecting layer between the resolver and the POSIX files. A path is
 * resolved component by component, so a path test depends on the alias and matching rules tested
 * before it.
 */
#include "runtime/files/HostNames.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/PosixHostFiles.h"
#include "platform/twins/FaultyHostFiles.h"
#include "support/RaisesError.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

using Kind = HostNames::Resolved::Kind;

// One directory's names, in no particular order; their aliases follow the byte order.
const std::vector<std::string> Listing = {
    "sales 2025.txt",
    "sales 2024.csv",
    "DATA.CSV",
    "data.csv",
    "readme.markdown",
    "archive.tar.gz",
    ".bashrc",
    "abc.",
    "a+b.txt",
    "\xe6\x97\xa5\xe6\x9c\xac.txt", // two CJK characters, none in code page 437
    "x\xff.txt", // not UTF-8
    "verylongname",
    "caf\xc3\xa9.txt",
    "\xce\xb2"
    "eta.txt", // Greek beta, code page 437 byte E1h
    "m\xc3\xbcnchen-stadtplan.pdf",
};

// The stem is cut to six characters and "~n" is added; blanks, "+" and characters without a code
// page 437 byte drop out, so the CJK name keeps no stem at all and becomes "~1.TXT". The number
// counts per stem whatever the extension: "sales 2024.csv" comes first in byte order and takes 1,
// "sales 2025.txt" takes 2. Only the last dot starts an extension, and a leading dot starts none.
TEST(HostNames, HostNamesThatAreNoShortNamesGetAliases)
{
    // Entry i belongs to entry i of Listing. An empty string means that the name needs no alias:
    // lower case alone does not call for one, nor do letters that code page 437 has, as in the
    // names with the e acute and the beta. The 81h in the last alias is the small u umlaut, which
    // stays small while the ASCII letters go to upper case.
    const std::vector<std::string> expected = {
        "SALES2~2.TXT",
        "SALES2~1.CSV",
        "",
        "",
        "README~1.MAR",
        "ARCHIV~1.GZ",
        "BASHRC~1",
        "ABC~1",
        "AB~1.TXT",
        "~1.TXT",
        "X~1.TXT",
        "VERYLO~1",
        "",
        "",
        "M\x81NCHE~1.PDF",
    };
    EXPECT_EQ(HostNames::aliasesOf(Listing), expected);
}

// All twelve names share the stem REPORT once the blank is dropped. "REPORT~9" fills the eight
// characters, so from 10 on the stem gives up a letter, and the count runs on under "REPOR"
// instead of starting again at 1.
TEST(HostNames, AliasNumbersFollowTheByteOrderAndKeepEightCharacters)
{
    // The capital R (52h) sorts before the small r (72h), so this name takes number 1.
    std::vector<std::string> names = {"Report 00.txt"};
    // The zero keeps byte order and counting order the same; without it "report 10" would sort
    // before "report 2" and the expected numbers would shift.
    for (int i = 1; i <= 11; ++i)
        names.push_back("report " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
    const std::vector<std::string> expected = {
        "REPORT~1.TXT",
        "REPORT~2.TXT",
        "REPORT~3.TXT",
        "REPORT~4.TXT",
        "REPORT~5.TXT",
        "REPORT~6.TXT",
        "REPORT~7.TXT",
        "REPORT~8.TXT",
        "REPORT~9.TXT",
        "REPOR~10.TXT",
        "REPOR~11.TXT",
        "REPOR~12.TXT",
    };
    EXPECT_EQ(HostNames::aliasesOf(names), expected);
}

// Only names that are valid short names answer to their own spelling with case ignored; the others
// need their alias or an exact match. With "sales 2024.csv" and "sales2~1.csv" side by side, the
// typed "sales2~1.csv" finds the file of exactly that name, but "SALES2~1.CSV" finds "sales
// 2024.csv" through its alias.
TEST(HostNames, ComponentsMatchTheirHostNames)
{
    struct Case {
        std::vector<std::string> names;
        // One component as a DOS program gives it, in code page 437 bytes and without separators.
        std::string component;
        // The host name in its own spelling and in UTF-8, or empty when no name answers.
        std::string match;
    };
    // In byte order these run DATA.csv, Data.Csv, data.csv, the reverse of the list, so a match
    // that took the first name listed would fail.
    const std::vector<std::string> caseVariants = {"data.csv", "Data.Csv", "DATA.csv"};
    // Case folding covers ASCII letters only: 82h and 90h are the small and the capital e acute,
    // and just the first finds the host name with the small one. A dot typed at the end is dropped
    // before the comparison, so "abc." finds "abc"; a host name that itself ends in a dot is still
    // reached only as "ABC~1".
    const Case cases[] = {
        // Case: the name as typed first, then the DOS name in upper case, then the first in
        // byte order.
        {{"small.csv", "SMALL.CSV"}, "small.csv", "small.csv"},
        {{"small.csv", "SMALL.CSV"}, "SMALL.CSV", "SMALL.CSV"},
        {{"small.csv", "SMALL.CSV"}, "Small.csv", "SMALL.CSV"},
        {{"small.csv", "Small.csv"}, "small.csv", "small.csv"},
        {{"small.csv", "Small.csv"}, "Small.csv", "Small.csv"},
        {{"small.csv", "Small.csv"}, "SMALL.CSV", "Small.csv"},
        {{"small.csv", "Small.csv"}, "smalL.csV", "Small.csv"},
        {{"SMALL.CSV", "Small.csv", "small.csv"}, "sMALL.cSV", "SMALL.CSV"},
        {{"small.csv"}, "SMALL.CSV", "small.csv"},
        {{"abc", "ABC"}, "abc.", "abc"},
        {{"sales 2024.csv", "sales2~1.csv"}, "sales2~1.csv", "sales2~1.csv"},
        {Listing, "DATA.CSV", "DATA.CSV"},
        {Listing, "data.csv", "data.csv"},
        {Listing, "Data.csv", "DATA.CSV"},
        {caseVariants, "DATA.CSV", "DATA.csv"},
        {{"data.csv", "Data.Csv"}, "DATA.CSV", "Data.Csv"},
        {{"notes.TXT"}, "NOTES.TXT", "notes.TXT"},

        // Aliases.
        {Listing, "SALES2~1.CSV", "sales 2024.csv"},
        {Listing, "SALES2~2.TXT", "sales 2025.txt"},
        {Listing, "SALES2~2.CSV", ""},
        {Listing, "README~1.MAR", "readme.markdown"},
        {Listing, "ARCHIV~1.GZ", "archive.tar.gz"},
        {Listing, "BASHRC~1", ".bashrc"},
        {Listing, "ABC~1", "abc."},
        {Listing, "AB~1.TXT", "a+b.txt"},
        {Listing, "~1.TXT", "\xe6\x97\xa5\xe6\x9c\xac.txt"},
        {Listing, "X~1.TXT", "x\xff.txt"},
        {Listing, "VERYLO~1", "verylongname"},
        {Listing, "M\x81NCHE~1.PDF", "m\xc3\xbcnchen-stadtplan.pdf"},
        {{"SALES 2024.csv", "SALES2~1.CSV"}, "SALES2~1.CSV", "SALES2~1.CSV"},
        {{"sales 2024.csv", "sales2~1.csv"}, "SALES2~1.CSV", "sales 2024.csv"},

        // A name too long for DOS answers to its alias only.
        {Listing, "VERYLONG", ""},
        {Listing, "README.MAR", ""},

        // Code page 437 against UTF-8.
        {Listing, "CAF\x82.TXT", "caf\xc3\xa9.txt"},
        {Listing,
            "\xe1"
            "ETA.TXT",
            "\xce\xb2"
            "eta.txt"},
        {Listing, "CAF\x90.TXT", ""},
        // An overlong form is no character: "A" C1h 81h is no "AA", only its alias.
        {{"A\xc1\x81"}, "AA", ""},
        {{"A\xc1\x81"}, "A~1", "A\xc1\x81"},

        // A blank is part of the name; a trailing dot is an empty extension.
        {{"my file.csv"}, "MY FILE.CSV", "my file.csv"},
        {{"abc"}, "ABC.", "abc"},
        {Listing, "ABC.", ""},

        // Nothing leads out of the directory.
        {{".", "..", "x"}, "..", ""},
        {{".", "..", "x"}, ".", ""},
        {Listing, "", ""},
        {Listing, "NOSUCH.TXT", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("component " + row.component);
        EXPECT_EQ(HostNames::matchName(row.names, row.component), row.match);
    }
}

// The tree is built afresh for each test, so a test may add to it, as the hard link below does.
class HostNamesTest : public ::testing::Test {
protected:
    HostNamesTest()
    {
        m_start.write("IN.CSV", "a,b\r\n");
        // A real file with a device's name, there to show that the device wins over it.
        m_start.write("nul.txt", "");
        // Mixed case on purpose: "DATA" and "data" in a path both have to find it, and the
        // resolved host path has to keep this spelling.
        m_start.makeDirectory("Data");
        m_start.write("Data/Sales 2024.csv", "");
        m_start.write("Data/notes.txt", "");
        m_start.makeDirectory("long directory name");
        m_start.write("long directory name/x.dat", "");
        m_outside.write("secret.txt", "");
        // The one way out of the start directory: a link placed in it may lead elsewhere, while
        // ".." in a DOS path may not.
        std::filesystem::create_directory_symlink(m_outside.path(), m_start.file("outside"));
        // A relative target is read from the directory that holds the link, so this one leads to
        // the Data beside it.
        std::filesystem::create_directory_symlink("Data", m_start.file("dirlink"));
        std::filesystem::create_symlink("nowhere", m_start.file("dangling"));
        // The link names itself, so following it never ends and the host reports an error.
        std::filesystem::create_symlink("loop.dat", m_start.file("loop.dat"));
        std::filesystem::create_symlink("/dev/null", m_start.file("devnull"));
        // An EXPECT because the ASSERT macros return from the function, which a constructor does
        // not allow; after a failure here the test body still runs.
        EXPECT_EQ(m_files.openStartDirectory(m_start.path()), HostError::None);
    }

    test::TempDirectory m_outside;
    test::TempDirectory m_start;
    PosixHostFiles m_posix;
    // Stands between m_names and m_posix so that a test can make a chosen host call fail. Members
    // are built in the order declared and each of these takes the one before it, so the order has
    // to stay.
    FaultyHostFiles m_files{m_posix};
    HostNames m_names{m_files};
};

// A missing last component is a result, not an error: it gives the host path under which to create
// the file. A missing directory raises 76, even before a device name, so "C:\NODIR\NUL" is no
// device while "C:\DATA\CON.DAT" is one.
TEST_F(HostNamesTest, PathsResolveUnderTheStartDirectory)
{
    // The defaults describe an existing file, so a row names only what differs. Designated
    // initializers must follow the order of these fields.
    struct Case {
        std::string dosPath;
        Kind kind = Kind::File;
        std::string hostPath = {}; // relative to the start directory
        DosDevice device = DosDevice::None;
        // When not 0, resolving has to raise this error and the other expectations are not looked
        // at.
        std::uint16_t error = 0;
    };
    const Case cases[] = {
        // Existing files, through their names, their aliases and links standing here.
        {.dosPath = "C:\\IN.CSV", .hostPath = "IN.CSV"},
        {.dosPath = "C:\\DATA\\NOTES.TXT", .hostPath = "Data/notes.txt"},
        {.dosPath = "C:/DATA/NOTES.TXT", .hostPath = "Data/notes.txt"},
        {.dosPath = "C:\\DATA\\\\NOTES.TXT", .hostPath = "Data/notes.txt"},
        {.dosPath = "C:\\DATA\\SALES2~1.CSV", .hostPath = "Data/Sales 2024.csv"},
        {.dosPath = "C:\\LONGDI~1\\X.DAT", .hostPath = "long directory name/x.dat"},
        {.dosPath = "C:\\DIRLINK\\NOTES.TXT", .hostPath = "dirlink/notes.txt"},
        {.dosPath = "C:\\OUTSIDE\\SECRET.TXT", .hostPath = "outside/secret.txt"},
        {.dosPath = "C:\\DEVNULL", .hostPath = "devnull"},
        {.dosPath = "C:\\data\\Notes.Txt", .hostPath = "Data/notes.txt"},
        {.dosPath = "C:\\in.csv", .hostPath = "IN.CSV"},

        // Missing files: where to create them, under the DOS name (upper case) in UTF-8.
        {.dosPath = "C:\\OUT.DAT", .kind = Kind::Missing, .hostPath = "OUT.DAT"},
        {.dosPath = "C:\\DATA\\NEW.DAT", .kind = Kind::Missing, .hostPath = "Data/NEW.DAT"},
        {.dosPath = "C:\\ABC.", .kind = Kind::Missing, .hostPath = "ABC"},
        {.dosPath = "C:\\data\\new.dat", .kind = Kind::Missing, .hostPath = "Data/NEW.DAT"},
        {.dosPath = "C:\\caf\x82.dat", .kind = Kind::Missing, .hostPath = "CAF\xc3\xa9.DAT"},
        {.dosPath = "C:\\CAF\x82.DAT", .kind = Kind::Missing, .hostPath = "CAF\xc3\xa9.DAT"},
        {.dosPath = "C:\\DATA\\SALES2~2.CSV",
            .kind = Kind::Missing,
            .hostPath = "Data/SALES2~2.CSV"},

        // DOS device names, in any existing directory, before any file of the name.
        {.dosPath = "C:\\NUL", .kind = Kind::Device, .device = DosDevice::Null},
        {.dosPath = "C:\\NUL.TXT", .kind = Kind::Device, .device = DosDevice::Null},
        {.dosPath = "C:\\DATA\\CON.DAT", .kind = Kind::Device, .device = DosDevice::Console},
        {.dosPath = "C:\\nul.txt", .kind = Kind::Device, .device = DosDevice::Null},
        {.dosPath = "C:\\AUX", .kind = Kind::Device, .device = DosDevice::Absent},
        {.dosPath = "C:\\NODIR\\NUL", .error = 76},

        // Directories missing, files where a directory is needed, directories as files.
        {.dosPath = "C:\\NODIR\\X", .error = 76},
        {.dosPath = "C:\\IN.CSV\\X", .error = 76},
        {.dosPath = "C:\\DANGLING\\X", .error = 76},
        {.dosPath = "C:\\..\\X", .error = 76},
        {.dosPath = "C:\\DATA", .error = 75},
        {.dosPath = "C:\\DATA\\", .error = 75},
        {.dosPath = "C:\\", .error = 75},
        {.dosPath = "C:\\DIRLINK", .error = 75},

        // Links that lead nowhere or in a circle.
        {.dosPath = "C:\\DANGLING", .error = 53},
        {.dosPath = "C:\\LOOP.DAT", .error = 64},
        {.dosPath = "C:\\LOOP.DAT\\X", .error = 64},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.dosPath);
        if (row.error != 0) {
            // The error depends on the step as well as on the host's condition, so the numbers in
            // the table hold for an open for input.
            EXPECT_TRUE(raisesError(
                row.error, [&] { m_names.resolve(row.dosPath, OpenStep::OpenForInput); }));
            continue;
        }
        // Declared outside the assertion, whose try block would otherwise end its scope before the
        // checks below.
        HostNames::Resolved resolved;
        ASSERT_NO_THROW(resolved = m_names.resolve(row.dosPath, OpenStep::OpenForOutput));
        EXPECT_EQ(resolved.kind, row.kind);
        // Checked for every row that resolves, so files and missing files must report no device,
        // and devices an empty host path.
        EXPECT_EQ(resolved.device, row.device);
        EXPECT_EQ(resolved.hostPath, row.hostPath);
    }
}

// The identity of a resolved file is what the same-file check compares.
TEST_F(HostNamesTest, ResolvedFilesCarryTheirIdentity)
{
    // A second name for the same inode: both paths must give equal identities although the names
    // differ.
    std::filesystem::create_hard_link(m_start.file("IN.CSV"), m_start.file("hard.csv"));
    const auto input = m_names.resolve("C:\\IN.CSV", OpenStep::OpenForInput);
    const auto link = m_names.resolve("C:\\HARD.CSV", OpenStep::OpenForOutput);
    EXPECT_EQ(link.status.device, input.status.device);
    EXPECT_EQ(link.status.inode, input.status.inode);
    EXPECT_FALSE(input.status.isCharacterDevice);
    const auto other = m_names.resolve("C:\\DATA\\NOTES.TXT", OpenStep::OpenForInput);
    EXPECT_NE(other.status.inode, input.status.inode);
    // The path names a link to /dev/null, so the status has to be that of the link's target and
    // not of the link.
    EXPECT_TRUE(m_names.resolve("C:\\DEVNULL", OpenStep::OpenForOutput).status.isCharacterDevice);
}

// The path has two components, so each kind of call comes twice: first for DATA, then for
// NOTES.TXT. That is why a NotFound from the first status call gives 76, a missing directory. An
// unclassified error takes the fallback of the step, 53 for input and 67 for output, even when it
// comes from listing a directory.
TEST_F(HostNamesTest, FailedLookUpsRaiseTheirMappedErrors)
{
    using Call = FaultyHostFiles::Call;
    struct Case {
        Call call;
        // Counted from 1, among the calls of this kind only.
        int nth;
        HostError hostError;
        OpenStep step;
        std::uint16_t error;
    };
    const Case cases[] = {
        {Call::ListDirectory, 1, HostError::AccessDenied, OpenStep::OpenForInput, 75},
        {Call::ListDirectory, 2, HostError::InputOutput, OpenStep::OpenForInput, 57},
        {Call::ListDirectory, 2, HostError::NotFound, OpenStep::OpenForOutput, 76},
        {Call::ListDirectory, 1, HostError::Other, OpenStep::OpenForInput, 53},
        {Call::ListDirectory, 1, HostError::Other, OpenStep::OpenForOutput, 67},
        {Call::StatusOfPath, 1, HostError::NotFound, OpenStep::OpenForInput, 76},
        {Call::StatusOfPath, 2, HostError::AccessDenied, OpenStep::OpenForInput, 75},
        {Call::StatusOfPath, 2, HostError::InputOutput, OpenStep::OpenForOutput, 57},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("call " + std::to_string(static_cast<int>(row.call)) + " number "
            + std::to_string(row.nth) + " fails with "
            + std::to_string(static_cast<int>(row.hostError)));
        // The rows share one fixture; starting afresh keeps the calls and faults of earlier rows
        // out of this row's count.
        m_files.reset();
        m_files.failCall(row.call, row.nth, row.hostError);
        EXPECT_TRUE(
            raisesError(row.error, [&] { m_names.resolve("C:\\DATA\\NOTES.TXT", row.step); }));
        // Shows that the planned call was reached, so the error raised comes from that fault and
        // not from another cause.
        EXPECT_EQ(m_files.faultsMet(), 1);
    }
}

} // namespace
} // namespace tidemark
