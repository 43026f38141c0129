// The progress line of a long conversion through the real program: on standard error when it is a
// terminal (or with --progress), on the dialogue's bottom row, and never left behind.

#include "support/CommandRun.h"
#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tidemark {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// 1024 records of eight fields: a block of 30,720 input bytes.
std::string recordBlock()
{
    std::string block;
    for (int i = 0; i < 1024; ++i)
        block += "abc,de,f,ghij,k,lm,nopq,rstu\r\n";
    return block;
}

// A FIFO in `dir` held open for writing by the test, so that the program reads what the test
// gives it, when it gives it.
class Feed {
public:
    Feed(const test::TempDirectory& dir, const std::string& name)
        : m_path(dir.file(name))
    {
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0644), 0);
        // Read and write: the open does not wait for a reader, and the reader's open does not
        // wait for a writer.
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~Feed() { close(); }
    void write(const std::string& bytes)
    {
        std::string_view rest = bytes;
        while (!rest.empty() && m_fd >= 0) {
            ssize_t written = ::write(m_fd, rest.data(), rest.size());
            if (written <= 0)
                return;
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};

// 1234567 as "1,234,567", as the line shows its records.
std::string grouped(std::size_t number)
{
    std::string digits = std::to_string(number);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

bool showsProgress(const std::string& text)
{
    return text.find(" MB read, ") != std::string::npos
        && text.find(" records, ") != std::string::npos;
}

TEST(ProgressProgram, StandardErrorOnATerminalShowsALineThatMovesAndGoes)
{
    test::TempDirectory dir;
    Feed feed(dir, "in.csv");
    PtyRun::Options options;
    options.workingDirectory = dir.path();
    options.stdinFile = feed.path();
    PtyRun run(options);
    run.start({TIDEMARK_EXE, "-", "out.dat"});

    const std::string block = recordBlock();
    std::size_t blocks = 0;
    auto feedUntil = [&](const std::function<bool(const VtermScreen&)>& shown) {
        auto deadline = steady_clock::now() + milliseconds(20000);
        while (steady_clock::now() < deadline) {
            feed.write(block);
            ++blocks;
            if (run.waitFor(shown, 30))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(feedUntil([](const VtermScreen& s) { return showsProgress(s.trimmedRow(1)); }))
        << run.screen().text();
    const std::string first = run.screen().trimmedRow(1);
    EXPECT_EQ(first.find("%"), std::string::npos) << "a pipe has no size: " << first;
    EXPECT_TRUE(feedUntil([&](const VtermScreen& s) {
        return showsProgress(s.trimmedRow(1)) && s.trimmedRow(1) != first;
    })) << "the line never moved from "
        << first;

    feed.close();
    PtyExit exit = run.waitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(run.screen().text().find("MB"), std::string::npos) << run.screen().text();
    EXPECT_EQ(dir.read("out.dat").size(), blocks * 1024 * 171);
}

// Standard error and the input on the same terminal: the line would be drawn over the user's
// typing and stay there, so by default there is none, however slowly the input comes.
TEST(ProgressProgram, NoLineByDefaultWhenTheInputIsTypedOnTheSameTerminal)
{
    test::TempDirectory dir;
    PtyRun::Options options;
    options.workingDirectory = dir.path();
    PtyRun run(options);
    run.start({TIDEMARK_EXE, "-w", "3,3", "-", "typed.dat"});
    ASSERT_TRUE(run.waitUntil(
        [&] { return test::blockedInRead(run.pid()) || test::blockedInPoll(run.pid()); }));
    // Slowly, well past the time after which a line would be shown.
    for (std::string_view typed : {"ab,", "cd\r", "ef,gh\r"}) {
        run.send(typed);
        run.waitFor([](const VtermScreen&) { return false; }, 700);
    }
    run.send("\x04");
    PtyExit exit = run.waitExit();
    EXPECT_EQ(exit.status(), 0) << run.output();
    EXPECT_EQ(run.output().find("MB"), std::string::npos) << run.output();
    EXPECT_EQ(dir.read("typed.dat"), "ab \r\ncd \r\nef \r\ngh \r\n");
}

TEST(ProgressProgram, StandardErrorThatIsNoTerminalGetsALineOnlyWhenAskedFor)
{
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "--progress" : "by default");
        test::TempDirectory dir;
        Feed feed(dir, "in.csv");
        test::CommandRun::Options options;
        options.arguments = {"in.csv", "out.dat"};
        if (asked)
            options.arguments.push_back("--progress");
        options.directory = dir.path();
        test::CommandRun run(options);
        const std::string block = recordBlock();
        // Well past the half second after which a terminal would have shown the line.
        auto until = steady_clock::now() + milliseconds(800);
        std::size_t blocks = 0;
        while (steady_clock::now() < until || (asked && !showsProgress(run.errors()))) {
            feed.write(block);
            ++blocks;
            run.waitFor([] { return false; }, 20);
            if (blocks > 2000)
                break;
        }
        feed.close();
        EXPECT_EQ(run.wait(), 0);
        EXPECT_EQ(dir.read("out.dat").size(), blocks * 1024 * 171);
        if (!asked) {
            EXPECT_EQ(run.errors(), "");
            continue;
        }
        const std::string& errors = run.errors();
        EXPECT_TRUE(showsProgress(errors)) << errors;
        // The last thing written blanks the line out and returns to its start.
        ASSERT_TRUE(errors.ends_with("\r"));
        std::size_t start = errors.rfind('\r', errors.size() - 2);
        ASSERT_NE(start, std::string::npos);
        std::string last = errors.substr(start + 1, errors.size() - start - 2);
        EXPECT_EQ(last.find_first_not_of(' '), std::string::npos) << last;
        EXPECT_FALSE(last.empty());
    }
}

TEST(ProgressProgram, TheDialoguesBottomRowShowsItAndIsPaintedBack)
{
    for (bool endsInError : {false, true}) {
        SCOPED_TRACE(endsInError ? "a record cut short: the report and the pause" : "a normal end");
        test::TempDirectory dir;
        Feed feed(dir, "BIG.CSV");
        PtyRun::Options options;
        options.workingDirectory = dir.path();
        PtyRun run(options);
        run.start({TIDEMARK_EXE});
        ASSERT_TRUE(run.waitForText("Enter DELIMITED file name including extension ?"));
        run.send("BIG.CSV\r");
        ASSERT_TRUE(run.waitForText("Enter output file name (without extension) ?"));
        run.send("OUT\r");
        const std::string block = recordBlock();
        auto deadline = steady_clock::now() + milliseconds(20000);
        std::size_t blocks = 0;
        bool shown = false;
        while (!shown && steady_clock::now() < deadline) {
            feed.write(block);
            ++blocks;
            shown = run.waitFor(
                [](const VtermScreen& s) { return showsProgress(s.trimmedRow(25)); }, 30);
        }
        ASSERT_TRUE(shown) << run.screen().text();
        // Only the bottom row carries it: the dialogue's rows stand as they were.
        for (int row = 1; row < 25; ++row)
            EXPECT_EQ(run.screen().trimmedRow(row).find("MB"), std::string::npos) << row;
        EXPECT_NE(run.screen().trimmedRow(17).find("? BIG.CSV"), std::string::npos);

        if (endsInError) {
            feed.write("x,y");
            feed.close();
            ASSERT_TRUE(run.waitForText("Hit any key to return to system")) << run.screen().text();
            EXPECT_NE(run.screen().text().find("Input past end of file in module TIDEMARK"),
                std::string::npos);
            EXPECT_EQ(run.screen().text().find("MB"), std::string::npos) << run.screen().text();
            // The pause takes its key once its delay is over and it waits for one.
            run.waitUntil([&] { return test::blockedInPoll(run.pid()); });
            run.send("k");
        } else {
            feed.close();
        }
        PtyExit exit = run.waitExit();
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.code, endsInError ? 62 : 0);
        EXPECT_EQ(run.screen().text().find("MB"), std::string::npos) << run.screen().text();
        if (!endsInError) {
            EXPECT_EQ(run.screen().trimmedRow(25), "");
        }
        EXPECT_EQ(dir.read("OUT.DAT").size(), blocks * 1024 * 171);
    }
}

// Into CON (standard output redirected to a file, the display the controlling terminal) the
// bottom row counts the records as into a file: once the program has converted every block it
// was given and waits for more, the read of the next block draws the records of all before it.
TEST(ProgressProgram, TheDialoguesBottomRowCountsTheRecordsIntoConAsIntoAFile)
{
    std::size_t dialogueText = 0;
    for (const char* output : {"OUT", "CON"}) {
        SCOPED_TRACE(output);
        test::TempDirectory dir;
        Feed feed(dir, "BIG.CSV");
        PtyRun::Options options;
        options.workingDirectory = dir.path();
        options.stdoutFile = dir.file("stdout.txt");
        PtyRun run(options);
        run.start({TIDEMARK_EXE});
        // The prompts go to standard output; the display shows what is typed.
        ASSERT_TRUE(run.waitForCursor(17, 10)) << run.screen().text();
        run.send("BIG.CSV\r");
        ASSERT_TRUE(run.waitForCursor(19, 10)) << run.screen().text();
        run.send(std::string(output) + "\r");
        const std::string block = recordBlock();
        auto deadline = steady_clock::now() + milliseconds(20000);
        std::size_t blocks = 0;
        bool shown = false;
        while (!shown && steady_clock::now() < deadline) {
            feed.write(block);
            ++blocks;
            shown = run.waitFor(
                [](const VtermScreen& s) { return showsProgress(s.trimmedRow(25)); }, 30);
        }
        ASSERT_TRUE(shown) << run.screen().text();

        for (int more = 0; more < 2; ++more) {
            // All given is converted, and a tenth of a second has passed since the last draw.
            ASSERT_TRUE(run.waitUntil(
                [&] { return test::blockedInRead(run.pid()) || test::blockedInPoll(run.pid()); }));
            run.waitFor([](const VtermScreen&) { return false; }, 150);
            const std::string counted = ", " + grouped(blocks * 1024) + " records, ";
            feed.write(block);
            ++blocks;
            EXPECT_TRUE(run.waitFor([&](const VtermScreen& s) {
                return s.trimmedRow(25).find(counted) != std::string::npos;
            })) << counted
                << " not in: " << run.screen().trimmedRow(25);
        }

        feed.close();
        PtyExit exit = run.waitExit();
        EXPECT_EQ(exit.status(), 0);
        // Painted back: the last screen is the dialogue's.
        EXPECT_EQ(run.screen().trimmedRow(25), "");
        EXPECT_EQ(run.screen().text().find("MB"), std::string::npos) << run.screen().text();
        // Into CON the records follow the dialogue's text on standard output, which a run into
        // a file (a name of as many letters) has alone.
        const std::size_t bytes = blocks * 1024 * 171;
        const std::size_t text = dir.read("stdout.txt").size();
        if (std::string(output) == "CON") {
            EXPECT_EQ(text, dialogueText + bytes);
            EXPECT_FALSE(dir.exists("CON.DAT"));
        } else {
            EXPECT_EQ(dir.read("OUT.DAT").size(), bytes);
            dialogueText = text;
        }
    }
}

} // namespace
} // namespace tidemark
