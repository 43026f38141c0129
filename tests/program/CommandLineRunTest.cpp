// The command-line face through the real program: options, operands, the standard streams, the
// diagnostics and the exit statuses, and the bytes it writes beside those of the dialogue.

#include "support/CommandRun.h"
#include "support/ProgramProcess.h"
#include "support/ProgramRun.h"
#include "support/SourceFile.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;
using test::runCommand;
using test::runIn;
using test::TryHelp;

// The sample has values longer than their slots; a run that cuts them ends with this line.
const std::string SampleWarning = "tidemark: warning: 6 values were cut to fit their slots "
                                  "(field 4: 3, field 1: 1, field 5: 1, field 8: 1)\n";

// The directory is empty, so the row that names in.csv and out.dat passes only if the help wins
// over the operands: opening the missing input would end the run with 53 instead of 0.
TEST(CommandLineProgram, HelpAndVersionGoToStandardOutputWithStatusZero)
{
    // "--hel" and "--vers" stand for long names cut short, as getopt_long accepts them while the
    // start fits one option only. "--help --bogus" succeeds because the options count from left to
    // right; the same two in the other order are a usage error in the table further down.
    const struct {
        std::vector<std::string> arguments;
        bool help;
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--hel"}, true},
        {{"in.csv", "out.dat", "--help"}, true},
        {{"--help", "--bogus"}, true},
        {{"--version"}, false},
        {{"-V"}, false},
        {{"--vers", "x"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        test::TempDirectory dir;
        CommandResult run = runIn(dir, c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        if (c.help) {
            // Only the usage line and one option are fixed here, so the rest of the help can be
            // reworded without touching this test.
            EXPECT_TRUE(run.output.starts_with("Usage: tidemark [OPTION]... INPUT OUTPUT\n"))
                << run.output;
            EXPECT_NE(run.output.find("--widths=LIST"), std::string::npos);
        } else {
            // regex_match has to cover the whole output, so a second line or a missing line end
            // fails. The pattern takes any three numbers, and a new release needs no change here.
            EXPECT_TRUE(
                std::regex_match(run.output, std::regex("tidemark [0-9]+\\.[0-9]+\\.[0-9]+\n")))
                << run.output;
        }
        // Matters for the row that names out.dat beside --help: the output must not be created on
        // the way to the help.
        EXPECT_FALSE(dir.exists("out.dat"));
    }
}

TEST(CommandLineProgram, HelpThatCannotBeWrittenIsAnError)
{
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        test::TempDirectory dir;
        CommandRun::Options options;
        options.arguments = {option};
        options.directory = dir.path();
        // /dev/full opens like any file and refuses the bytes only when they are written (ENOSPC),
        // so the run must notice the failed write itself. The diagnostic then names standard
        // output as the operand "-".
        options.stdoutFile = "/dev/full";
        CommandResult run = runCommand(options);
        EXPECT_EQ(run.status, 57);
        EXPECT_EQ(run.errors, "tidemark: -: Device I/O error\n");
    }
}

TEST(CommandLineProgram, UsageErrorsWriteTwoLinesAndExitWithTwo)
{
    // Builds "1,1,...,1" with 10001 widths, one more than the message allows. Each width is valid
    // by itself, so only the count can be the reason for the refusal.
    std::string tooMany;
    for (int i = 0; i < 10001; ++i)
        tooMany += i == 0 ? "1" : ",1";
    // `what` is the text between "tidemark: " and the end of the first line. For two faults in one
    // command line the row shows which is reported: "-xh" stops at x before it reaches h.
    const struct {
        std::vector<std::string> arguments;
        std::string what;
    } cases[] = {
        {{"-x", "in.csv", "out.dat"}, "invalid option -- 'x'"},
        {{"-hx"}, ""}, // -h comes first: the help
        {{"-xh"}, "invalid option -- 'x'"},
        {{"--bogus", "in.csv", "out.dat"}, "unrecognized option '--bogus'"},
        {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--progress=1", "in.csv", "out.dat"}, "option '--progress' doesn't allow an argument"},
        {{"in.csv", "out.dat", "--widths"}, "option '--widths' requires an argument"},
        {{"in.csv", "out.dat", "-w"}, "option requires an argument -- 'w'"},
        {{}, ""}, // no argument at all: the dialogue, tested elsewhere
        {{"--progress"}, "missing operand"},
        {{"in.csv"}, "missing output operand after 'in.csv'"},
        {{"in.csv", "out.dat", "third"}, "extra operand 'third'"},
        {{"--", "in.csv", "out.dat", "-x"}, "extra operand '-x'"},
        {{"--widths=0", "in.csv", "out.dat"},
            "invalid widths list '0' (1 to 10000 widths of 1 to 32767, separated by commas)"},
        {{"-w", "10,,5", "in.csv", "out.dat"},
            "invalid widths list '10,,5' (1 to 10000 widths of 1 to 32767, separated by commas)"},
        {{"-w32768", "in.csv", "out.dat"},
            "invalid widths list '32768' (1 to 10000 widths of 1 to 32767, separated by commas)"},
        {{"--widths=10,", "in.csv", "out.dat"},
            "invalid widths list '10,' (1 to 10000 widths of 1 to 32767, separated by commas)"},
        {{"--widths= 10", "in.csv", "out.dat"},
            "invalid widths list ' 10' (1 to 10000 widths of 1 to 32767, separated by commas)"},
        {{"--widths=+10", "in.csv", "out.dat"},
            "invalid widths list '+10' (1 to 10000 widths of 1 to 32767, separated by commas)"},
        {{"-w", "3", "-l", "lay.csv", "in.csv", "out.dat"}, "cannot combine --widths and --layout"},
        {{"--infer", "-r", "in.csv", "out.dat"}, "cannot combine --infer and --reverse"},
        {{"--infer", "-w3", "in.csv", "out.dat"}, "cannot combine --infer and --widths"},
        {{"--infer", "--layout=lay.csv", "in.csv", "out.dat"},
            "cannot combine --infer and --layout"},
        {{"--lines=fields", "in.csv", "out.dat"},
            "invalid argument 'fields' for '--lines' (field, record)"},
        {{"--line-end=cr", "in.csv", "out.dat"},
            "invalid argument 'cr' for '--line-end' (crlf, lf, none)"},
        {{"--widths=" + tooMany, "in.csv", "out.dat"},
            "invalid widths list '" + tooMany
                + "' (1 to 10000 widths of 1 to 32767, separated by commas)"},
    };
    for (const auto& c : cases) {
        // An empty `what` marks a command line that is no usage error. It has no message to
        // compare, so the row is not run.
        if (c.what.empty())
            continue;
        SCOPED_TRACE(c.what);
        test::TempDirectory dir;
        // A valid input of eight fields lies ready, so that a run which reported the error but
        // converted all the same would leave an out.dat and fail the last check.
        dir.write("in.csv", "a,b,c,d,e,f,g,h\r\n");
        CommandResult run = runIn(dir, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "tidemark: " + c.what + "\n" + TryHelp);
        EXPECT_FALSE(dir.exists("out.dat"));
    }
}

// The dialogue's output is first shown to equal the stored CUSTOMER.DAT; from then on the stored
// bytes stand for the dialogue, and each operand form is compared with them.
TEST(CommandLineProgram, EveryOperandFormGivesTheDialoguesBytes)
{
    const std::string sample = test::sourceFile("examples/CUSTOMER.CSV");
    const std::string expected = test::sourceFile("tests/data/CUSTOMER.DAT");
    // With an empty expectation, a run that wrote nothing would pass the comparisons below, so the
    // test stops here.
    ASSERT_FALSE(expected.empty());

    // The dialogue's output for the same input, as the reference.
    test::TempDirectory dialogue;
    dialogue.write("CUSTOMER.CSV", sample);
    // The two answers each end with a carriage return, as the Enter key sends it. The dialogue
    // adds .DAT to the bare name OUT, whereas the command line takes "out" as it stands, which a
    // row of the table below checks.
    ASSERT_EQ(test::runProgram(dialogue.path(), "CUSTOMER.CSV\rOUT\r").exitStatus, 0);
    ASSERT_EQ(dialogue.read("OUT.DAT"), expected);

    // `outputFile` is null in the rows that write to standard output; it is read only in the
    // branch where `outputOnStdout` is false. The widths given to -w add up to 155, and with a CR
    // LF after each of the eight fields a record has 155 + 16 = 171 bytes, the size that later
    // tests count on.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool inputOnStdin;
        bool outputOnStdout;
        const char* outputFile;
    } cases[] = {
        {"file to file", {"customer.csv", "out.dat"}, false, false, "out.dat"},
        {"no extension is added", {"customer.csv", "out"}, false, false, "out"},
        {"standard input to a file", {"-", "out.dat"}, true, false, "out.dat"},
        {"a file to standard output", {"customer.csv", "-"}, false, true, nullptr},
        {"standard input to standard output", {"-", "-"}, true, true, nullptr},
        {"paths in a directory", {"sub/customer.csv", "sub/deeper/x.dat"}, false, false,
            "sub/deeper/x.dat"},
        {"options after the operands", {"customer.csv", "out.dat", "--no-progress"}, false, false,
            "out.dat"},
        {"names that look like options after --", {"--", "-in.csv", "-out"}, false, false, "-out"},
        {"the default widths given", {"-w", "25,15,8,20,15,2,20,50", "customer.csv", "o"}, false,
            false, "o"},
        {"case is kept and no DOS rule applies", {"Customer Data.csv", "OUT.dat.txt"}, false, false,
            "OUT.dat.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each row: an output left by an earlier row cannot satisfy a later
        // one. The sample is stored under all the input names the rows use.
        test::TempDirectory dir;
        dir.write("customer.csv", sample);
        dir.write("-in.csv", sample);
        dir.write("Customer Data.csv", sample);
        dir.makeDirectory("sub");
        dir.makeDirectory("sub/deeper");
        dir.write("sub/customer.csv", sample);
        CommandRun::Options options;
        options.arguments = c.arguments;
        options.directory = dir.path();
        // Without this condition a row that names a file would also find the sample on standard
        // input, and reading the wrong source would go unnoticed.
        if (c.inputOnStdin)
            options.input = sample;
        CommandResult run = runCommand(options);
        EXPECT_EQ(run.status, 0);
        // The warning belongs on standard error in all the forms. If it went to standard output,
        // it would mix with the records in the rows whose output operand is "-".
        EXPECT_EQ(run.errors, SampleWarning);
        if (c.outputOnStdout) {
            // Compared inside EXPECT_TRUE so that a failure prints a size and not two whole data
            // files.
            EXPECT_TRUE(run.output == expected) << run.output.size() << " bytes";
        } else {
            EXPECT_EQ(run.output, "");
            EXPECT_TRUE(dir.read(c.outputFile) == expected) << c.outputFile;
        }
    }
}

// Every input of the conversion's fuzzing seeds, odd ones included (line ends, quotes, 00h and 1Ah
// bytes, records cut short): the command line leaves the dialogue's bytes and ends with its
// status.
TEST(CommandLineProgram, TheSeedInputsGiveTheDialoguesOutputAndStatus)
{
    const std::filesystem::path seeds
        = std::filesystem::path(TIDEMARK_SOURCE_DIR) / "fuzz/seeds/conversion";
    // Counts the seeds so that an empty directory, over which the loop would pass without a single
    // comparison, fails at the end.
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string input = test::sourceFile("fuzz/seeds/conversion/" + name);
        test::TempDirectory dialogue;
        dialogue.write("IN.CSV", input);
        // The dialogue gets upper-case names and the command line lower-case ones, in separate
        // directories, so neither run can see the other's files.
        test::ProgramRun asked = test::runProgram(dialogue.path(), "IN.CSV\rOUT\r");
        test::TempDirectory dir;
        dir.write("in.csv", input);
        CommandResult run = runIn(dir, {"in.csv", "out.dat"});
        // The status must agree for seeds that fail as well, and the output files are then
        // compared as the failed runs left them: both faces have to stop after the same record.
        EXPECT_EQ(run.status, asked.exitStatus);
        EXPECT_TRUE(dir.read("out.dat") == dialogue.read("OUT.DAT"));
        EXPECT_EQ(run.output, "");
        // A run that succeeds may end with the warning line, and with nothing else.
        bool quiet = run.errors.empty()
            || (run.errors.starts_with("tidemark: warning: ")
                && run.errors.find('\n') == run.errors.size() - 1);
        // Holds in both directions: a run with status 0 prints nothing or one warning line, and a
        // run with any other status must print something else. The first line end being the last
        // character is what proves that there is just one line.
        EXPECT_EQ(quiet, asked.exitStatus == 0) << run.errors;
        ++compared;
    }
    EXPECT_GT(compared, 0) << "no seed found in " << seeds;
}

// The run starts in a directory that holds neither file. If the absolute operand were taken
// relative to it, out.dat would not turn up in `dir`.
TEST(CommandLineProgram, AnAbsolutePathAndAFileOnStandardInputWork)
{
    test::TempDirectory dir;
    dir.write("in.csv", test::sourceFile("examples/CUSTOMER.CSV"));
    test::TempDirectory elsewhere;
    CommandRun::Options options;
    options.arguments = {"-", dir.file("out.dat")};
    options.directory = elsewhere.path();
    options.stdinFile = dir.file("in.csv");
    CommandResult run = runCommand(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, SampleWarning);
    EXPECT_EQ(dir.read("out.dat"), test::sourceFile("tests/data/CUSTOMER.DAT"));
}

TEST(CommandLineProgram, AnExistingOutputIsReplacedAndStandardOutputIsNotCut)
{
    test::TempDirectory dir;
    dir.write("in.csv", "a,b,c,d,e,f,g,h\r\n");
    // Far longer than the 171 bytes that replace it: a run that wrote over the old content without
    // cutting the file would leave 5000 bytes.
    dir.write("out.dat", std::string(5000, 'x'));
    CommandResult run = runIn(dir, {"in.csv", "out.dat"});
    EXPECT_EQ(run.status, 0);
    // One record with the default widths: 155 bytes of slots and eight line ends of two bytes.
    EXPECT_EQ(dir.read("out.dat").size(), 171u);

    // Standard output appends where the shell put it.
    dir.write("log", "before\n");
    CommandRun::Options options;
    options.arguments = {"in.csv", "-"};
    options.directory = dir.path();
    // The file already holds seven bytes, "before\n". Had the program cut its standard output as
    // it cuts a named file, the log would have 171 bytes instead of 178.
    options.stdoutFile = dir.file("log");
    run = runCommand(options);
    EXPECT_EQ(run.status, 0);
    std::string log = dir.read("log");
    EXPECT_EQ(log.size(), 7u + 171u);
    // The "a " is the first field's value followed by the padding of its slot, so the record
    // starts directly after the old text.
    EXPECT_TRUE(log.starts_with("before\na "));
}

TEST(CommandLineProgram, WidthsGiveRecordsOfThatManyLines)
{
    // A slot is padded with spaces or cut to its width and ends with CR LF, and a record has as
    // many fields as there are widths. With "2,2,2" the six fields on three input lines make two
    // records, a b c and d e f: a line end in the input separates fields just as a comma does and
    // does not end a record.
    const struct {
        const char* name;
        std::string widths;
        std::string input;
        std::string output;
        std::string errors = {};
    } cases[] = {
        {"two slots", "10,5", "a,b\r\n", "a         \r\nb    \r\n"},
        {"a field cut to its slot", "3,2", "abcdef,xyz\r\n", "abc\r\nxy\r\n",
            "tidemark: warning: 2 values were cut to fit their slots (field 1: 1, field 2: 1)\n"},
        {"one slot: a record per field", "4", "1,2,3\r\n", "1   \r\n2   \r\n3   \r\n"},
        {"fields run across lines", "2,2,2", "a,b\r\nc,d,e\r\nf\r\n",
            "a \r\nb \r\nc \r\nd \r\ne \r\nf \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        // Both operands are "-", so the records come back in `output` while the warning about cut
        // values stays apart in `errors`.
        CommandResult run = runIn(dir, {"--widths=" + c.widths, "-", "-"}, c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(CommandLineProgram, FileErrorsNameTheOperandAndExitWithTheErrorNumber)
{
    // The exit status is the number of the error the message names, for example 53 for "File not
    // found" and 76 for "Path not found". The rows for one file under two names need more than a
    // comparison of the operands' text: "./sub/../in.csv" and the symbolic link both lead to
    // in.csv.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string errors;
        const char* untouched; // a file that must keep its content
    } cases[] = {
        {"missing input", {"nope.csv", "out.dat"}, 53, "tidemark: nope.csv: File not found\n",
            nullptr},
        {"missing input leaves the output alone", {"nope.csv", "old.dat"}, 53,
            "tidemark: nope.csv: File not found\n", "old.dat"},
        {"a missing file in a directory", {"sub/nope.csv", "out.dat"}, 53,
            "tidemark: sub/nope.csv: File not found\n", nullptr},
        {"a missing directory on the way in", {"nodir/in.csv", "out.dat"}, 76,
            "tidemark: nodir/in.csv: Path not found\n", nullptr},
        {"a missing directory on the way out", {"in.csv", "nodir/out.dat"}, 76,
            "tidemark: nodir/out.dat: Path not found\n", "in.csv"},
        {"a file on the way", {"in.csv", "in.csv/out.dat"}, 76,
            "tidemark: in.csv/out.dat: Path not found\n", "in.csv"},
        {"a directory as input", {"sub", "out.dat"}, 75, "tidemark: sub: Path/File access error\n",
            nullptr},
        {"a directory as output", {"in.csv", "sub"}, 75, "tidemark: sub: Path/File access error\n",
            "in.csv"},
        {"the output is the input", {"in.csv", "in.csv"}, 55,
            "tidemark: in.csv: File already open\n", "in.csv"},
        {"the output is the input by another path", {"in.csv", "./sub/../in.csv"}, 55,
            "tidemark: ./sub/../in.csv: File already open\n", "in.csv"},
        {"the output is a link to the input", {"in.csv", "link.dat"}, 55,
            "tidemark: link.dat: File already open\n", "in.csv"},
        {"a device that takes nothing", {"in.csv", "/dev/full"}, 57,
            "tidemark: /dev/full: Device I/O error\n", "in.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        const std::string input = "a,b,c,d,e,f,g,h\r\n";
        dir.write("in.csv", input);
        // An output that existed before the run. With a missing input it must keep this text, so
        // the output may not be emptied before the input is known to open.
        dir.write("old.dat", "old content");
        dir.makeDirectory("sub");
        // The link's target is relative and is resolved in the link's own directory. The assertion
        // matters because without the link, link.dat would be an ordinary new output and the row
        // would test nothing.
        ASSERT_EQ(::symlink("in.csv", dir.file("link.dat").c_str()), 0);
        CommandResult run = runIn(dir, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.errors);
        if (c.untouched) {
            // Just two names occur in `untouched`, in.csv and old.dat; a row that protects another
            // file needs its content added here.
            std::string kept = std::string(c.untouched) == "in.csv" ? input : "old content";
            EXPECT_EQ(dir.read(c.untouched), kept);
        }
        // out.dat is named in the rows whose input is bad, and none of them may leave it behind,
        // not even empty.
        EXPECT_FALSE(dir.exists("out.dat"));
    }
}

TEST(CommandLineProgram, AStandardStreamOnTheOtherOperandsFileIsRefused)
{
    const std::string input = "a,b,c,d,e,f,g,h\r\n";
    // Both directions have to be refused: the output reaching the input through standard output,
    // and the input arriving on standard input while the output names the same file.
    for (bool outputIsStandard : {true, false}) {
        SCOPED_TRACE(outputIsStandard ? "in.csv - >> in.csv" : "- in.csv < in.csv");
        test::TempDirectory dir;
        dir.write("in.csv", input);
        CommandRun::Options options;
        options.directory = dir.path();
        if (outputIsStandard) {
            options.arguments = {"in.csv", "-"};
            options.stdoutFile = dir.file("in.csv");
        } else {
            options.arguments = {"-", "in.csv"};
            options.stdinFile = dir.file("in.csv");
        }
        CommandResult run = runCommand(options);
        EXPECT_EQ(run.status, 55);
        // The message names the output operand in both directions, "-" in the first and in.csv in
        // the second.
        EXPECT_EQ(run.errors,
            std::string("tidemark: ") + (outputIsStandard ? "-" : "in.csv")
                + ": File already open\n");
        // The refusal has to come before the output is cut and before a byte is written; otherwise
        // the input would be lost although the status is right.
        EXPECT_EQ(dir.read("in.csv"), input);
    }
}

// A closed pipe on the output ends the run as it ends the other tools of a pipeline: silently,
// with 128 + SIGPIPE. Other refused writes keep their errors (/dev/full above).
TEST(CommandLineProgram, AClosedOutputPipeEndsSilentlyWith141)
{
    // 141 is 128 + 13, the number of SIGPIPE. The help and the version write to standard output
    // without any conversion, and --progress could add text on standard error, so these paths are
    // held to the same silence.
    const std::vector<std::string> runs[] = {
        {"in.csv", "-"},
        {"--progress", "in.csv", "-"},
        {"--help"},
        {"--version"},
    };
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments.front());
        test::TempDirectory dir;
        dir.write("in.csv", test::sourceFile("examples/CUSTOMER.CSV"));
        CommandRun::Options options;
        options.arguments = arguments;
        options.directory = dir.path();
        options.stdoutWithoutReader = true;
        CommandResult run = runCommand(options);
        EXPECT_EQ(run.status, 141);
        EXPECT_EQ(run.errors, "");
    }

    // The reader quits in the middle of a large conversion.
    test::TempDirectory dir;
    // 40000 records of 171 bytes are 6,840,000 bytes, far more than a pipe holds. The program is
    // therefore still writing when head has its 100 bytes and leaves.
    std::string input;
    for (int i = 0; i < 40000; ++i)
        input += "Name " + std::to_string(i) + ",555-0101,10023,12 Elm Street,Springfield,IL,"
            + "Teacher,a note\r\n";
    dir.write("big.csv", input);
    // PIPESTATUS exists in bash but not in plain sh, so the script is run by bash explicitly. It
    // keeps the status of the program, the first command of the pipeline, where $? would give that
    // of head.
    dir.write("pipeline.sh",
        "cd \"$(dirname \"$0\")\" && \"$1\" big.csv - 2>err.txt | head -c 100 >head.txt\n"
        "echo \"${PIPESTATUS[0]}\" >status.txt\n");
    const std::string command = "bash '" + dir.file("pipeline.sh") + "' '" + TIDEMARK_EXE + "'";
    // The script ends with echo, so a zero here says only that the script ran through; the
    // program's own status is read from status.txt.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.read("status.txt"), "141\n");
    EXPECT_EQ(dir.read("err.txt"), "");
    EXPECT_EQ(dir.read("head.txt").size(), 100u);
}

// An output on a character device, a pipe or a FIFO takes the records in gathered blocks like a
// file, not a byte or a block per host call: 1,000 records of 171 bytes are one host write of
// 256 blocks and one of the rest.
TEST(CommandLineProgram, AnOutputOnADeviceOrAPipeIsGatheredLikeAFile)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    test::TempDirectory dir;
    std::string input;
    // The numbered first fields still fit their slot, which keeps each record at 171 bytes and the
    // output at exactly 171,000.
    for (int r = 0; r < 1000; ++r)
        input += "a" + std::to_string(r) + ",b,c,d,e,f,g,h\r\n";
    dir.write("in.csv", input);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string operand; // the output operand and the redirection of standard output
        std::string reader; // what takes the program's output at the other end, if anything
    } cases[] = {
        {"a character device named", "/dev/null", ""},
        {"standard output on a character device", "- >/dev/null", ""},
        {"standard output on a pipe", "-", " | cat >/dev/null"},
        {"a FIFO named", "fifo", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string log = dir.path() + "/writes.log";
        std::string command = "cd '" + dir.path() + "' && ";
        // Opening a FIFO for writing blocks until a reader opens it, so cat is started in the
        // background first. It ends by itself when the program closes the FIFO.
        if (row.operand == "fifo")
            command += "(cat fifo >/dev/null &) && ";
        // The trace records write calls on any descriptor, so a single message on standard error
        // would show up as one more size. With -qq strace leaves its own remarks out of the log.
        command += "strace -qq -e trace=write -o '" + log + "' " + TIDEMARK_EXE + " --quiet in.csv "
            + row.operand + " </dev/null 2>/dev/null" + row.reader;
        if (std::system(command.c_str()) != 0)
            GTEST_SKIP() << "the program cannot be traced here";
        const std::string trace = dir.read("writes.log");
        std::vector<std::string> sizes;
        // Takes what follows ") = " on each line of the trace, which is the call's result and not
        // the length it asked for: a line ending in ", 131072) = 131072" gives "131072". The 4 is
        // the length of ") = ".
        for (std::size_t at = trace.find(") = "); at != std::string::npos;
             at = trace.find(") = ", at + 1))
            sizes.push_back(trace.substr(at + 4, trace.find('\n', at) - at - 4));
        // 256 blocks of 512 bytes are 131,072; the remaining 171,000 - 131,072 = 39,928 go out at
        // the end.
        const std::vector<std::string> expected = {"131072", "39928"};
        EXPECT_EQ(sizes, expected) << trace;
    }
}

// A reader at the other end of the output pipe that answers each record before it sends the
// next, as a coprocess does: before the program waits for the next record, every block it has
// written out is in the pipe, so the two never wait for each other.
TEST(CommandLineProgram, ACoprocessGetsEveryWrittenOutBlockBeforeTheProgramWaits)
{
    // Twelve records are 2052 bytes, four blocks and four bytes over, so the loop sees blocks go
    // out and something is still left for the end of the input.
    constexpr std::size_t Records = 12;
    constexpr std::size_t RecordBytes = 171;
    std::string input;
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < Records; ++r)
        lines.push_back("n" + std::to_string(r) + ",b,c,d,e,f,g,h\r\n");
    for (const std::string& line : lines)
        input += line;
    test::TempDirectory reference;
    reference.write("in.csv", input);
    CommandRun::Options whole;
    // The same records converted from file to file in one go give the bytes that the piecemeal run
    // is compared with.
    whole.arguments = {"in.csv", "out.dat"};
    whole.directory = reference.path();
    ASSERT_EQ(runCommand(whole).status, 0);
    const std::string expected = reference.read("out.dat");

    test::TempDirectory dir;
    CommandRun::Options options;
    options.arguments = {"-", "-"};
    options.directory = dir.path();
    options.keepInputOpen = true;
    CommandRun run(options);
    // `r` counts the records sent so far and starts at 1, hence lines[r - 1] for the one sent now.
    for (std::size_t r = 1; r <= Records; ++r) {
        SCOPED_TRACE("after record " + std::to_string(r));
        // Sent only after the previous round has seen the program waiting, so the amount of output
        // expected belongs to exactly `r` records.
        run.writeInput(lines[r - 1]);
        // A block is written out when the byte after it arrives.
        const std::size_t writtenOut = (RecordBytes * r - 1) / 512 * 512;
        // The integer division rounds down to whole blocks, and the 1 taken off first holds back a
        // block that is just full. After two records, 342 bytes, nothing is due; after three, 513
        // bytes, (513 - 1) / 512 * 512 = 512 are.
        ASSERT_TRUE(run.waitFor([&] { return run.output().size() >= writtenOut; }, 10000))
            << run.output().size() << " bytes arrived";
        ASSERT_TRUE(test::blockedInPoll(run.pid())
            || run.waitFor([&] { return test::blockedInPoll(run.pid()); }, 10000));
        // Exact, where the wait above asked for at least that much: by now the program waits for
        // input again, so bytes beyond the last full block would mean that it wrote a block before
        // it was complete.
        EXPECT_EQ(run.output(), expected.substr(0, writtenOut));
    }
    // The end of the input releases the part held back: 2048 bytes have arrived by now, and the
    // last four of the 2052 follow.
    run.closeInput();
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(run.output(), expected);
}

TEST(CommandLineProgram, StopSignalsEndAfterWholeRecordsWithTheirStatus)
{
    // SIGINT too: on the command line Ctrl-C is no key of a prompt.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        test::TempDirectory dir;
        CommandRun::Options options;
        options.arguments = {"-", "out.dat"};
        options.directory = dir.path();
        // Two whole records and the start of a third; then the input waits.
        options.input = "a,b,c,d,e,f,g,h\r\n1,2,3,4,5,6,7,8\r\nx,y,";
        // With the input left open, the missing rest of the third record is no end of file.
        // Closing it would end the run with an input error before the signal could be sent.
        options.keepInputOpen = true;
        CommandRun run(options);
        // The third record's fields are being read when the signal comes: the program waits in
        // a read of its standard input.
        ASSERT_TRUE(run.waitFor([&] { return test::blockedInPoll(run.pid()); }, 10000));
        run.kill(signal);
        // 143 for SIGTERM, 129 for SIGHUP and 130 for SIGINT, the statuses a shell reports for a
        // program that such a signal ended.
        EXPECT_EQ(run.wait(), 128 + signal);
        EXPECT_EQ(run.errors(), "");
        // The fields x and y had already been read but belong to no whole record, so they are
        // dropped. The two whole records are 342 bytes, less than one block of 512: a stop that
        // threw away an unfilled block would leave nothing.
        EXPECT_EQ(dir.read("out.dat").size(), 2u * 171u);
    }
}

TEST(CommandLineProgram, AnOutputInUseByAnotherRunIsRefusedAndLeftAlone)
{
    test::TempDirectory dir;
    dir.write("in.csv", "a,b,c,d,e,f,g,h\r\n");
    // The first run holds out.dat while it waits for the rest of its input.
    CommandRun::Options first;
    first.arguments = {"-", "out.dat"};
    first.directory = dir.path();
    first.input = "1,2,3,4,5,6,7,8\r\n";
    first.keepInputOpen = true;
    CommandRun holder(first);
    // Without this wait the two runs would race for out.dat, and the second could be the one that
    // gets it.
    ASSERT_TRUE(holder.waitFor([&] { return test::blockedInPoll(holder.pid()); }, 10000));
    // This run has a complete input of its own, so nothing but the holder stands in the way of its
    // success.
    CommandResult second = runIn(dir, {"in.csv", "out.dat"});
    EXPECT_EQ(second.status, 70);
    EXPECT_EQ(second.errors, "tidemark: out.dat: Permission denied\n");
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
    // "1 " comes from the holder's record; in.csv would have given "a ". Together with the size
    // this shows that the refused run neither cut the file nor wrote into it.
    EXPECT_EQ(dir.read("out.dat").substr(0, 2), "1 ");
    EXPECT_EQ(dir.read("out.dat").size(), 171u);
}

TEST(CommandLineProgram, DataErrorsNameTheInputRecordAndField)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string errors;
        // Only whole records stay in the output: 171 bytes for one of the default widths, and 4 *
        // (1 + 2) = 12 for one of four single-character slots with their line ends.
        std::size_t outputBytes;
    } cases[] = {
        {"a record of five fields", {"in.csv", "out.dat"}, "a,b,c,d,e,f,g,h\r\n1,2,3,4,5", 62,
            "tidemark: in.csv:2: record 2, field 6: Input past end of file\n", 171},
        {"a blank line after the last record", {"in.csv", "out.dat"}, "a,b,c,d,e,f,g,h\r\n\r\n", 62,
            "tidemark: in.csv:3: record 2, field 2: Input past end of file\n", 171},
        {"standard input is named -", {"-", "out.dat"}, "1,2,3", 62,
            "tidemark: -:1: record 1, field 4: Input past end of file\n", 0},
        {"the widths decide the record", {"-w1,1,1,1", "in.csv", "out.dat"}, "a,b,c,d,e,f,g", 62,
            "tidemark: in.csv:1: record 2, field 4: Input past end of file\n", 12},
        {"a field beyond the longest text", {"in.csv", "out.dat"},
            "a,b\r\n" + std::string(40000, 'x'), 5,
            "tidemark: in.csv:2: record 1, field 3: Illegal function call\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        // The text is given both as in.csv and as standard input, so one table serves the rows
        // that name the file and the row that reads "-".
        CommandResult run = runIn(dir, c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(dir.read("out.dat").size(), c.outputBytes);
    }
}

// A name that holds a line end, an Esc or bytes that are not UTF-8 is shown quoted, so that the
// diagnostic stays one line and nothing of the name acts on the terminal.
TEST(CommandLineProgram, NamesWithControlBytesAreQuotedOnOneLine)
{
    // Printable parts stand in '...' and the others in $'...', where a line end is \n and other
    // bytes are octal: Esc is \033 and FFh is \377. Neighbouring bytes of the second kind share
    // one $'...', as in $'\377\n'. The last row shows that neither a space nor a printable UTF-8
    // letter causes quoting.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    } cases[] = {
        {"a missing input with a line end", {"x\ny", "out.dat"}, 53,
            "tidemark: 'x'$'\\n''y': File not found\n"},
        {"an output in a missing directory with an Esc", {"in.csv", "no\x1B[2J/out.dat"}, 76,
            "tidemark: 'no'$'\\033''[2J/out.dat': Path not found\n"},
        {"a data error in an input that is not UTF-8", {"bad\xFF\n.csv", "out.dat"}, 62,
            "tidemark: 'bad'$'\\377\\n''.csv':1: record 1, field 4: Input past end of file\n"},
        {"a printable name stays as it is", {"caf\xC3\xA9 1.csv", "out.dat"}, 53,
            "tidemark: caf\xC3\xA9 1.csv: File not found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", "a,b,c,d,e,f,g,h\r\n");
        // This file has to exist so that the run gets past opening it: its three fields leave
        // field 4 missing, and the quoted name then appears in front of a line and record
        // position.
        dir.write("bad\xFF\n.csv", "1,2,3");
        CommandResult run = runIn(dir, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.errors);
    }
}

} // namespace
} // namespace tidemark
