/*
 * Reads a whole layout file into memory and turns a host failure into a run-time error code. A
 * failed open returns at once, with no descriptor to close; after a successful one, the end of the
 * file, a read error and an oversized file all leave the loop for the same close. The caller looks
 * at the error and at tooLarge before it uses the text.
 */
#include "cli/LayoutFileText.h"

#include "conversion/LayoutFile.h"
#include "platform/HostFiles.h"
#include "runtime/files/HostErrors.h"

#include <array>

namespace tidemark {

namespace {

// A missing file in a missing directory is a path that is not found, as the channels say it.
bool directoryOfPathExists(HostFiles& files, const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    HostFiles::Status status;
    // For "/a" the slash is at 0 and the part before it would be empty, so the root is named
    // outright.
    return files.statusOfPath(slash == 0 ? "/" : path.substr(0, slash), status) == HostError::None
        && status.isDirectory;
}

} // namespace

LayoutFileText LayoutFileText::read(HostFiles& files, const std::string& path)
{
    LayoutFileText result;
    HostResult<int> opened = path == "-" ? files.duplicateStandard(HostFiles::Access::Read)
                                         : files.open(path, HostFiles::Access::Read);
    if (opened.failed()) {
        if (path == "-") {
            result.error = errorForIo(opened.error, false);
        } else {
            HostError error = opened.error;
            if (error == HostError::NotFound && !directoryOfPathExists(files, path))
                error = HostError::NotADirectory;
            result.error = errorForOpen(OpenStep::OpenForInput, error);
        }
        return result;
    }
    HostFiles::Status status;
    // A failed status counts as no device; the answer only picks the code for a read error.
    bool isDevice
        = files.status(opened.value, status) == HostError::None && status.isCharacterDevice;
    std::array<std::uint8_t, 65536> block{};
    for (;;) {
        HostResult<std::size_t> got = files.read(opened.value, block);
        if (got.failed()) {
            result.error = errorForIo(got.error, isDevice);
            break;
        }
        if (got.value == 0)
            break;
        // Checked before the append, so the text never outgrows the limit; a file of exactly
        // MaxBytes still passes.
        if (result.text.size() + got.value > LayoutFile::MaxBytes) {
            result.tooLarge = true;
            break;
        }
        result.text.append(reinterpret_cast<const char*>(block.data()), got.value);
    }
    // A read file's close tells nothing more.
    files.close(opened.value);
    if (result.error != 0 || result.tooLarge)
        result.text.clear();
    return result;
}

} // namespace tidemark
