#include "cli/CommandLineFace.h"

#include "cli/CommandLine.h"
#include "cli/CommandLineConversion.h"
#include "cli/ProgressHostFiles.h"
#include "cli/ProgressMeter.h"
#include "cli/StandardErrorProgress.h"
#include "cli/UsageText.h"
#include "conversion/FieldLayout.h"
#include "platform/ErrorStream.h"
#include "platform/StandardStreams.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

#include <numeric>
#include <optional>

namespace tidemark {

namespace {

// The progress line follows a conversion that has run for this long.
constexpr std::uint64_t ProgressDelayMs = 500;

std::size_t recordBytes(const std::vector<std::uint16_t>& widths)
{
    if (widths.empty())
        return FieldLayout::RecordBytes;
    return std::accumulate(widths.begin(), widths.end(), std::size_t{0}) + 2 * widths.size();
}

bool wantsProgress(const CommandLine& line, const ErrorStream& errors)
{
    switch (line.progress) {
    case CommandLine::Progress::Always:
        return true;
    case CommandLine::Progress::Never:
        return false;
    case CommandLine::Progress::Automatic:
        break;
    }
    return errors.isTerminal();
}

} // namespace

int CommandLineFace::run(const Platform& platform, std::span<const std::string_view> arguments)
{
    CommandLine line = CommandLine::parse(arguments);
    switch (line.action) {
    case CommandLine::Action::UsageError:
        platform.errors.write(UsageText::usageError(line.usageError));
        return UsageStatus;
    case CommandLine::Action::Help:
        platform.streams.writeOutput(UsageText::help());
        return 0;
    case CommandLine::Action::Version:
        platform.streams.writeOutput(UsageText::version());
        return 0;
    case CommandLine::Action::Convert:
        break;
    }

    StandardErrorProgress progressLine(platform.errors);
    std::optional<ProgressMeter> meter;
    std::optional<ProgressHostFiles> meteredFiles;
    HostFiles* files = &platform.files;
    if (wantsProgress(line, platform.errors)) {
        meter.emplace(platform.clock, progressLine, ProgressDelayMs, recordBytes(line.widths));
        meteredFiles.emplace(platform.files, *meter);
        files = &*meteredFiles;
    }
    // No terminal: the screen, the keys and the pause have nothing to reach.
    Runtime runtime(Runtime::Platform{
        nullptr, platform.streams, *files, platform.clock, ".", platform.signals});
    CommandLineConversion conversion(runtime, platform.errors, line, meter ? &*meter : nullptr);
    return conversion.run();
}

} // namespace tidemark
