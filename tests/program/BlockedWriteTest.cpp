// SIGTERM and SIGHUP while a write blocks for ever, in both faces: output into a FIFO whose
// reader holds it open without reading, into a pipe nobody reads (CON in the dialogue, "-" on
// the command line), and into a terminal whose master is not read (a repaint of the dialogue,
// "-" on the command line). Each run ends at the signal while nobody has read anything; what the
// reader finds afterwards is the start of the full output, in whole blocks where the output is a
// pipe, and the terminal has the modes it had before.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/CommandRun.h"
#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"
#include "support/TerminalModes.h"

namespace tidemark {
namespace {

using test::TempDirectory;

// The program is gone this soon after the signal, while nobody reads: it was woken, not drained.
constexpr int StopDeadlineMs = 500;
// Far more output than any pipe or terminal holds unread.
constexpr int Records = 20000;
constexpr std::size_t BlockBytes = 512;
// What a pipe holds before its writer blocks.
constexpr int PipeCapacityBytes = 65536;

std::string bigInput()
{
    std::string csv;
    for (int record = 0; record < Records; ++record)
        csv += "r" + std::to_string(record) + ",b,c,d,e,f,g,h\r\n";
    return csv;
}

// The output of an undisturbed run: what every stopped run's output must begin with.
const std::string& referenceOutput()
{
    static const std::string reference = [] {
        TempDirectory directory;
        directory.write("BIG.CSV", bigInput());
        test::CommandRun::Options options;
        options.arguments = {"BIG.CSV", "REF.DAT"};
        options.directory = directory.path();
        test::CommandResult result = test::runCommand(options);
        EXPECT_EQ(result.status, 0) << result.errors;
        return directory.read("REF.DAT");
    }();
    return reference;
}

void pauseMs(int ms)
{
    pollfd none{};
    ::poll(&none, 0, ms);
}

// Until `condition` holds, looked at in short steps; nothing is read meanwhile.
bool waitWithoutReading(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pauseMs(5);
    }
    return true;
}

// Blocked in a wait that lasts, for the descriptor to take more or in the write itself (a
// terminal that says it takes bytes may take fewer than a write brings): at five looks in a row.
bool staysBlocked(pid_t pid)
{
    for (int look = 0; look < 5; ++look) {
        std::optional<long> call = test::blockedSyscall(pid);
        if (!call || (!test::blockedInPoll(pid) && *call != SYS_write))
            return false;
        pauseMs(20);
    }
    return true;
}

int unreadBytes(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

std::string drain(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(count));
    return bytes;
}

// The real program started with the descriptors a test gives it, as a shell starts it.
class Spawned {
public:
    Spawned(const std::string& directory, std::vector<std::string> arguments, int input, int output)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        arguments.insert(arguments.begin(), TIDEMARK_EXE);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(test::spawnAsFromAShell(pid, TIDEMARK_EXE, actions, argv.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        m_child.setPid(pid);
    }

    pid_t pid() const { return m_child.pid(); }
    void kill(int signal) { m_child.kill(signal); }
    test::ChildExit waitUnread(int timeoutMs)
    {
        return m_child.waitForEnd(timeoutMs, [](int waitMs) {
            pauseMs(std::min(waitMs, 2));
            return test::Arrival::Nothing;
        });
    }

private:
    test::ChildProcess m_child;
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// What the reader of a pipe or FIFO found once the program had gone: the full output's start, a
// whole number of blocks.
void expectStartInWholeBlocks(const std::string& received)
{
    const std::string& reference = referenceOutput();
    ASSERT_GT(received.size(), 0u);
    ASSERT_LE(received.size(), reference.size());
    EXPECT_TRUE(received == reference.substr(0, received.size())) << "not the output's start";
    EXPECT_EQ(received.size() % BlockBytes, 0u) << received.size() << " bytes";
}

enum class Sink {
    DialogueFifo,
    DialogueConsolePipe,
    DialogueRepaint,
    CommandLineFifo,
    CommandLinePipe,
    CommandLineTerminal,
};

struct BlockedCase {
    const char* name;
    Sink sink;
};

constexpr BlockedCase BlockedCases[] = {
    {"dialogue: an output FIFO whose reader does not read", Sink::DialogueFifo},
    {"dialogue: CON into a pipe nobody reads", Sink::DialogueConsolePipe},
    {"dialogue: a repaint into a terminal whose master is not read", Sink::DialogueRepaint},
    {"command line: a FIFO whose reader does not read", Sink::CommandLineFifo},
    {"command line: standard output a pipe nobody reads", Sink::CommandLinePipe},
    {"command line: standard output a terminal whose master is not read",
        Sink::CommandLineTerminal},
};

// The dialogue at its first prompt on a pseudo-terminal that the test no longer reads.
void runOnUnreadTerminal(int signal, const TempDirectory& directory)
{
    PtyRun::Options options;
    options.workingDirectory = directory.path();
    PtyRun run(options);
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(run.waitForText("including extension ? ")) << run.screen().text();
    // Every resize paints the whole screen again, into a terminal nobody reads any more.
    for (int resize = 0; resize < 400; ++resize) {
        run.kill(SIGWINCH);
        waitWithoutReading([&] { return test::blockedInPoll(run.pid()); }, 1000);
    }
    ASSERT_TRUE(waitWithoutReading([&] { return staysBlocked(run.pid()); }));
    run.kill(signal);
    PtyExit exit = run.waitExitUnread(StopDeadlineMs);
    EXPECT_TRUE(exit.exited) << "still writing after the signal";
    EXPECT_EQ(exit.status(), 128 + signal);
    expectModesAsBefore(run);
}

void runOnPipeOrFifo(Sink sink, int signal, const TempDirectory& directory)
{
    bool fifo = sink == Sink::DialogueFifo || sink == Sink::CommandLineFifo;
    bool dialogue = sink == Sink::DialogueFifo || sink == Sink::DialogueConsolePipe;
    Descriptor reader;
    Descriptor writer;
    if (fifo) {
        ASSERT_EQ(::mkfifo(directory.file("FIFO.DAT").c_str(), 0600), 0);
        // Open, and never read while the program runs.
        reader.reset(::open(directory.file("FIFO.DAT").c_str(), O_RDONLY | O_NONBLOCK));
        writer.reset(::open("/dev/null", O_WRONLY));
    } else {
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        reader.reset(ends[0]);
        writer.reset(ends[1]);
    }
    int answers[2] = {-1, -1};
    ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
    Descriptor answersRead(answers[0]);
    Descriptor answersWrite(answers[1]);
    std::string typed = fifo ? "BIG.CSV\rFIFO\r" : "BIG.CSV\rCON\r";
    if (dialogue) {
        ASSERT_EQ(::write(answersWrite.get(), typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
    }
    answersWrite.reset(-1);
    std::vector<std::string> arguments;
    if (!dialogue)
        arguments = {"BIG.CSV", fifo ? "FIFO.DAT" : "-"};
    Spawned program(directory.path(), arguments, answersRead.get(), writer.get());
    writer.reset(-1);
    ASSERT_TRUE(waitWithoutReading([&] {
        return unreadBytes(reader.get()) >= PipeCapacityBytes - 4096 && staysBlocked(program.pid());
    }));
    program.kill(signal);
    test::ChildExit exit = program.waitUnread(StopDeadlineMs);
    EXPECT_TRUE(exit.exited) << "still writing after the signal";
    EXPECT_EQ(exit.status(), 128 + signal);
    std::string received = drain(reader.get());
    if (sink == Sink::DialogueConsolePipe) {
        // The dialogue's own text comes first on its standard output; CON's bytes follow it.
        std::size_t start = received.find(referenceOutput().substr(0, 27));
        ASSERT_NE(start, std::string::npos);
        received.erase(0, start);
        EXPECT_TRUE(received == referenceOutput().substr(0, received.size()));
    } else {
        expectStartInWholeBlocks(received);
    }
}

void runCommandLineOnUnreadTerminal(int signal, const TempDirectory& directory)
{
    int master = -1;
    int slave = -1;
    winsize window{};
    window.ws_row = 25;
    window.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &window), 0);
    Descriptor masterEnd(master);
    Descriptor slaveEnd(slave);
    termios before{};
    tcgetattr(master, &before);
    Descriptor input(::open("/dev/null", O_RDONLY));
    Spawned program(directory.path(), {"BIG.CSV", "-"}, input.get(), slaveEnd.get());
    ASSERT_TRUE(waitWithoutReading([&] { return staysBlocked(program.pid()); }));
    program.kill(signal);
    test::ChildExit exit = program.waitUnread(StopDeadlineMs);
    EXPECT_TRUE(exit.exited) << "still writing after the signal";
    EXPECT_EQ(exit.status(), 128 + signal);
    termios after{};
    tcgetattr(master, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(BlockedWrite, StopSignalsEndAWriteThatNobodyTakesWithoutWaitingForIt)
{
    ASSERT_FALSE(referenceOutput().empty());
    for (const BlockedCase& c : BlockedCases) {
        for (int signal : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(signal));
            TempDirectory directory;
            directory.write("BIG.CSV", bigInput());
            switch (c.sink) {
            case Sink::DialogueRepaint:
                runOnUnreadTerminal(signal, directory);
                break;
            case Sink::CommandLineTerminal:
                runCommandLineOnUnreadTerminal(signal, directory);
                break;
            default:
                runOnPipeOrFifo(c.sink, signal, directory);
                break;
            }
        }
    }
}

} // namespace
} // namespace tidemark
