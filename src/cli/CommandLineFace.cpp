#include "cli/CommandLineFace.h"

#include "cli/BrokenPipeWatch.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineConversion.h"
#include "cli/Diagnostic.h"
#include "cli/LayoutFileText.h"
#include "cli/QuoteName.h"
#include "cli/UsageText.h"
#include "conversion/LayoutFile.h"
#include "platform/ErrorStream.h"
#include "platform/StandardStreams.h"
#include "platform/StopSignalled.h"
#include "progress/ProgressHostFiles.h"
#include "progress/ProgressMeter.h"
#include "progress/StandardErrorProgress.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "runtime/files/HostErrors.h"
#include "text/Transcoder.h"

#include <memory>
#include <optional>
#include <vector>

namespace tidemark {

namespace {

// The progress line follows a conversion that has run for this long.
constexpr std::uint64_t ProgressDelayMs = 500;

// The help or the version on standard output. A write that fails is reported like an error of
// the output, so that `tidemark --help > /dev/full` does not end as a success.
int writeText(const CommandLineFace::Platform& platform, std::string_view text)
{
    HostFiles& files = platform.files;
    HostResult<int> output = files.duplicateStandard(HostFiles::Access::Write);
    HostError error = output.error;
    bool isDevice = false;
    if (!output.failed()) {
        HostFiles::Status status;
        isDevice
            = files.status(output.value, status) == HostError::None && status.isCharacterDevice;
        std::string_view rest = text;
        while (!rest.empty() && error == HostError::None) {
            HostResult<std::size_t> written = files.write(output.value,
                std::span(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()));
            if (written.failed())
                error = written.error;
            else if (written.value == 0)
                error = HostError::DiskFull;
            else
                rest.remove_prefix(written.value);
        }
        if (HostError closed = files.close(output.value); error == HostError::None)
            error = closed;
    }
    if (error == HostError::None)
        return 0;
    if (error == HostError::BrokenPipe)
        return CommandLineFace::BrokenPipeStatus;
    std::uint16_t code = errorForIo(error, isDevice);
    platform.errors.write(Diagnostic::fileError("-", code));
    return code;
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
    // Drawn over the user's typing, the line would only be in the way.
    return errors.isTerminal() && !errors.isTerminalOfInput(line.input);
}

// The refusal of a pad that is not one byte in the character set of --encoding.
std::string padRefusal(const CommandLine& line, std::size_t slot, std::string_view pad)
{
    return "the pad " + quoteValue(pad) + " of " + Diagnostic::slotLabel(line.layout, slot)
        + " is not one byte in " + quoteValue(line.encoding);
}

// The line's layout with other slots in it, of the same shape.
void replaceSlots(CommandLine& line, std::vector<Slot> slots)
{
    line.layout = RecordLayout::fromSlots(std::move(slots))
                      ->withShape(line.layout.lines(), line.layout.lineEnd());
}

// The transcoder of --encoding, with the layout's pads turned into its bytes; nothing, and the
// usage error in `refusal`, for a name that iconv does not know or a pad that is not one byte
// in it.
std::unique_ptr<Transcoder> openEncoding(CommandLine& line, std::string& refusal)
{
    std::unique_ptr<Transcoder> transcoder = Transcoder::open(line.encoding);
    if (!transcoder) {
        refusal = "unknown encoding " + quoteValue(line.encoding);
        return nullptr;
    }
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < line.layout.slotCount(); ++i) {
        Slot slot = line.layout.slot(i);
        if (static_cast<unsigned char>(slot.pad) < 0x80) {
            std::optional<char> pad = transcoder->asciiByte(slot.pad);
            if (!pad) {
                refusal = padRefusal(line, i, std::string_view(&slot.pad, 1));
                return nullptr;
            }
            slot.pad = *pad;
        }
        slots.push_back(std::move(slot));
    }
    replaceSlots(line, std::move(slots));
    return transcoder;
}

// The pads that a layout file gave as characters of several bytes, as the transcoder's one
// byte each; false, with the usage error in `refusal`, for one that is not one byte in it.
bool encodeCharacterPads(CommandLine& line, const std::vector<LayoutFile::CharacterPad>& pads,
    Transcoder& transcoder, std::string& refusal)
{
    if (pads.empty())
        return true;
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < line.layout.slotCount(); ++i)
        slots.push_back(line.layout.slot(i));
    for (const LayoutFile::CharacterPad& pad : pads) {
        if (!transcoder.encode(pad.character, 1) || transcoder.encodedBytes() != 1) {
            refusal = padRefusal(line, pad.slot, pad.character);
            return false;
        }
        slots[pad.slot].pad = transcoder.kept().front();
    }
    replaceSlots(line, std::move(slots));
    return true;
}

// Replaces the line's slots by those of its layout file; the exit status when that fails.
std::optional<int> readLayout(const CommandLineFace::Platform& platform, CommandLine& line,
    std::vector<LayoutFile::CharacterPad>& characterPads)
{
    LayoutFileText file;
    try {
        file = LayoutFileText::read(platform.files, line.layoutFile);
    } catch (const StopSignalled& stop) {
        // A layout file on a FIFO that never got a writer.
        return 128 + stop.signalNumber();
    }
    if (file.error != 0) {
        platform.errors.write(Diagnostic::fileError(line.layoutFile, file.error));
        return file.error;
    }
    LayoutFile::Result parsed;
    if (file.tooLarge) {
        parsed.problem.what = "too large for a layout file";
        parsed.problem.detail = "more than " + std::to_string(LayoutFile::MaxBytes >> 20) + " MiB";
    } else {
        parsed = LayoutFile::parse(file.text, !line.encoding.empty());
    }
    if (!parsed.layout) {
        platform.errors.write(
            UsageText::usageError(Diagnostic::layoutProblem(line.layoutFile, parsed.problem)));
        return CommandLineFace::UsageStatus;
    }
    line.layout = parsed.layout->withShape(line.lines, line.lineEnd);
    characterPads = std::move(parsed.characterPads);
    return std::nullopt;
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
        return writeText(platform, UsageText::help());
    case CommandLine::Action::Version:
        return writeText(platform, UsageText::version());
    case CommandLine::Action::Convert:
        break;
    }
    std::vector<LayoutFile::CharacterPad> characterPads;
    if (line.haveLayoutFile) {
        if (std::optional<int> status = readLayout(platform, line, characterPads))
            return *status;
    }

    // The character set of the fixed-width side, and the pads as bytes of it.
    std::unique_ptr<Transcoder> transcoder;
    if (!line.encoding.empty()) {
        std::string refusal;
        transcoder = openEncoding(line, refusal);
        if (transcoder && !encodeCharacterPads(line, characterPads, *transcoder, refusal))
            transcoder.reset();
        if (!transcoder) {
            platform.errors.write(UsageText::usageError(refusal));
            return UsageStatus;
        }
    }

    StandardErrorProgress progressLine(platform.errors);
    std::optional<ProgressMeter> meter;
    std::optional<ProgressHostFiles> meteredFiles;
    BrokenPipeWatch watchedFiles(platform.files);
    HostFiles* files = &watchedFiles;
    if (wantsProgress(line, platform.errors)) {
        meter.emplace(platform.clock, progressLine, ProgressDelayMs, line.layout.recordBytes());
        if (line.reverse)
            meter->countRecordsRead();
        meteredFiles.emplace(watchedFiles, *meter);
        files = &*meteredFiles;
    }
    // No terminal: the screen, the keys and the pause have nothing to reach.
    Runtime runtime(Runtime::Platform{
        nullptr, platform.streams, *files, platform.clock, ".", platform.signals});
    CommandLineConversion conversion(
        runtime, platform.errors, line, meter ? &*meter : nullptr, transcoder.get(), &watchedFiles);
    return conversion.run();
}

} // namespace tidemark
