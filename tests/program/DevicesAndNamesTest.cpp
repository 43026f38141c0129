// What the README says of file names and devices, each claim tried through the real program with
// piped answers: the exit status, the files made or left alone, and what reached standard output.

#include "support/DeepDirectory.h"
#include "support/ProgramProcess.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace tidemark {
namespace {

using test::ProgramProcess;

const std::string Record = "Smith,555,12345,Main St,Town,IL,Teacher,Note\r\n";
constexpr std::size_t RecordBytes = 171;

// The status of a run that opens the serial port /dev/ttyS0 for input: it ends at once, since
// nothing has been received, or the port is absent here.
int serialPortStatus()
{
    const int fd = ::open("/dev/ttyS0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 68;
    ::close(fd);
    return 0;
}

// How the run is set up beyond its answers.
enum class Setting {
    Plain,
    OutputLocked, // another process holds OUT.DAT open for writing
    StartRenamedWhileWaiting, // the start directory is renamed and replaced at the first question
    DeepStart, // the start directory is deeper than the host's longest path
    StandardOutputFull, // standard output is /dev/full
    StandardOutputClosed, // standard output is a pipe whose reader has gone
};

struct Case {
    const char* claim;
    std::string answers;
    int status;
    Setting setting = Setting::Plain;
    const char* made = nullptr; // a file the run leaves in the start directory
    std::size_t madeSize = RecordBytes;
    const char* absent = "OUT.DAT"; // a file that is not there afterwards (unless made)
    const char* shown = nullptr; // text that standard output holds
};

class DevicesAndNamesProgram : public ::testing::Test {
protected:
    // The start directory with the files that the claims name, and a directory beside it.
    void prepare()
    {
        m_root.makeDirectory("start");
        m_root.makeDirectory("other");
        m_root.write("other/x.csv", Record);
        for (const char* name : {"IN.CSV", "Data.Csv", "sales 2024.csv", "a.b.csv", "abc.defghij"})
            m_root.write(std::string("start/") + name, Record);
        m_root.makeDirectory("start/sub");
        std::filesystem::create_directory_symlink(m_root.file("other"), start("outside"));
    }

    std::string start(std::string_view name) const
    {
        return m_root.file("start/" + std::string(name));
    }

    void check(const Case& row);

    test::TempDirectory m_root;
};

void DevicesAndNamesProgram::check(const Case& row)
{
    ProgramProcess::Options options;
    options.startDirectory = m_root.file("start");
    options.input = row.answers;
    std::optional<test::DeepDirectory> deep;
    int held = -1;
    switch (row.setting) {
    case Setting::Plain:
        break;
    case Setting::OutputLocked:
        m_root.write("start/OUT.DAT", "old");
        held = ::open(start("OUT.DAT").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        break;
    case Setting::StartRenamedWhileWaiting:
        options.input.clear();
        options.keepInputOpen = true;
        break;
    case Setting::DeepStart:
        deep.emplace();
        deep->write("IN.CSV", Record);
        options.startDirectoryFd = deep->fd();
        break;
    case Setting::StandardOutputFull:
        options.stdoutFile = "/dev/full";
        break;
    case Setting::StandardOutputClosed:
        options.standardOutput = ProgramProcess::Stream::PipeWithoutReader;
        break;
    }

    ProgramProcess program(options);
    if (row.setting == Setting::StartRenamedWhileWaiting) {
        ASSERT_TRUE(program.waitUntilReadingInput());
        ASSERT_EQ(::rename(m_root.file("start").c_str(), m_root.file("moved").c_str()), 0);
        m_root.makeDirectory("start");
        m_root.write("start/IN.CSV", "a decoy, not a record\r\n");
        program.writeInput(row.answers);
        program.closeInput();
    }
    const test::ProgramExit exit = program.wait();
    EXPECT_EQ(exit.status(), row.status);
    if (held >= 0) {
        EXPECT_EQ(m_root.read("start/OUT.DAT"), "old");
        ::close(held);
        return;
    }
    if (row.shown) {
        EXPECT_NE(program.output().find(row.shown), std::string::npos) << program.output();
    }
    if (deep) {
        EXPECT_EQ(deep->read(row.made).size(), row.madeSize);
        return;
    }
    const std::string folder
        = row.setting == Setting::StartRenamedWhileWaiting ? "moved/" : "start/";
    if (row.made) {
        EXPECT_TRUE(m_root.exists(folder + row.made));
        EXPECT_EQ(m_root.read(folder + row.made).size(), row.madeSize);
    }
    if (row.absent && (!row.made || std::string_view(row.absent) != row.made)) {
        EXPECT_FALSE(m_root.exists("start/" + std::string(row.absent)));
    }
}

TEST_F(DevicesAndNamesProgram, EveryClaimOfTheReadme)
{
    const int port = serialPortStatus();
    const Case cases[] = {
        // File names.
        {"the start directory is drive C:", "C:\\IN.CSV\rC:OUT\r", 0, Setting::Plain, "OUT.DAT"},
        {"any other drive letter is 68", "D:IN.CSV\rOUT\r", 68},
        {"a ninth character before .DAT is 64", "IN.CSV\rLONGNAME9\r", 64},
        {"letters are upper-cased", "in.csv\rout\r", 0, Setting::Plain, "OUT.DAT", RecordBytes,
            "out.DAT"},
        {".. above the root is 64", "..\\IN.CSV\rOUT\r", 64},
        {"a link that stands in the start directory may lead out", "outside\\x.csv\rOUT\r", 0,
            Setting::Plain, "OUT.DAT"},
        {"host files match without regard to case", "DATA.CSV\rOUT\r", 0, Setting::Plain,
            "OUT.DAT"},
        {"alias of a name with a blank", "SALES2~1.CSV\rOUT\r", 0, Setting::Plain, "OUT.DAT"},
        {"the stem comes from before the last dot", "AB~1.CSV\rOUT\r", 0, Setting::Plain,
            "OUT.DAT"},
        {"the extension is cut to three", "abc~1.def\rOUT\r", 0, Setting::Plain, "OUT.DAT"},
        {"a new file gets its DOS name", "in.csv\rnew\r", 0, Setting::Plain, "NEW.DAT", RecordBytes,
            "new.DAT"},
        {"renamed and replaced, the start directory still holds the files", "IN.CSV\rOUT\r", 0,
            Setting::StartRenamedWhileWaiting, "OUT.DAT"},
        {"a start directory deeper than the longest path", "in.csv\rout\r", 0, Setting::DeepStart,
            "OUT.DAT"},
        {"an output that another run writes is 70 and left alone", "IN.CSV\rOUT\r", 70,
            Setting::OutputLocked},

        // Devices with a colon.
        {"KYBD: as input always ends with 5", "KYBD:\rOUT\rabc,def\r", 5, Setting::Plain, "OUT.DAT",
            0, nullptr},
        {"KYBD: as the output base is 54", "IN.CSV\rKYBD:\r", 54},
        {"SCRN: as input is 54", "SCRN:\rOUT\r", 54},
        {"SCRN: as the output base shows the records on the screen", "IN.CSV\rSCRN:\r", 0,
            Setting::Plain, nullptr, 0, "SCRN.DAT"},
        {"CONS: as input is 54", "CONS:\rOUT\r", 54},
        {"CONS: as the output base sends them to redirected standard output", "IN.CSV\rCONS:\r", 0,
            Setting::Plain, nullptr, 0, "CONS.DAT", "Smith                    \r\n555"},
        {"COM1: with options in double quotes", "\"COM1:9600,N,8,1\"\rOUT\r", port, Setting::Plain,
            nullptr, 0, nullptr},
        {"COM1: options without quotes are split: Redo from start", "COM1:9600,N,8,1\rOUT\r", 62,
            Setting::Plain, nullptr, 0, "OUT.DAT", "Redo from start"},
        {"COM2: with empty parts", "\"COM2:,,7,2\"\rOUT\r",
            std::filesystem::exists("/dev/ttyS1") ? -1 : 68},
        {"a serial option not understood is 64", "\"COM1:9600,X\"\rOUT\r", 64},
        {"COM1: as the output base is 64", "IN.CSV\rCOM1:\r", 64},
        {"LPT1: as input is 54", "LPT1:\rOUT\r", 54},
        {"LPT3: as input is 54", "lpt3:\rOUT\r", 54},
        {"LPT2: as the output base is 64", "IN.CSV\rLPT2:\r", 64},
        {"PIPE: as input is 68", "PIPE:\rOUT\r", 68},
        {"PIPE: as the output base is 68", "IN.CSV\rPIPE:\r", 68},

        // DOS devices without a colon.
        {"NUL as input has no data", "NUL\rOUT\r", 0, Setting::Plain, "OUT.DAT", 0, nullptr},
        {"NUL in any directory with any extension", "sub\\nul.txt\rOUT\r", 0, Setting::Plain,
            "OUT.DAT", 0, nullptr},
        {"NUL as output makes no file", "IN.CSV\rNUL\r", 0, Setting::Plain, nullptr, 0, "NUL.DAT"},
        {"CON as input reads what follows the answers", "con\rout\r" + Record, 0, Setting::Plain,
            "OUT.DAT"},
        {"CON as output is standard output", "IN.CSV\rcon\r", 0, Setting::Plain, nullptr, 0,
            "CON.DAT", "Smith                    \r\n555"},
        {"AUX is 68", "AUX\rOUT\r", 68},
        {"PRN in a directory is 68", "IN.CSV\rsub\\prn\r", 68},
        {"COM4 with an extension is 68", "COM4.CSV\rOUT\r", 68},
        {"LPT3 is 68", "LPT3\rOUT\r", 68},
        {"CLOCK$ is 68", "CLOCK$\rOUT\r", 68},

        // Output on standard output that it refuses.
        {"CON into a full device is 57", "IN.CSV\rCON\r", 57, Setting::StandardOutputFull, nullptr,
            0, "CON.DAT"},
        {"CONS: into a closed pipe is 57", "IN.CSV\rCONS:\r", 57, Setting::StandardOutputClosed,
            nullptr, 0, "CONS.DAT"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.claim);
        if (row.status < 0)
            continue; // a port that is there but not for this test to open
        prepare();
        check(row);
        std::filesystem::remove_all(m_root.file("start"));
        std::filesystem::remove_all(m_root.file("moved"));
        std::filesystem::remove_all(m_root.file("other"));
    }
}

} // namespace
} // namespace tidemark
