#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostFiles.h"
#include "runtime/files/DosDevice.h"
#include "runtime/files/HostErrors.h"

namespace tidemark {

// The host file behind a DOS path. Drive C: is the start directory, and each component of a path
// is looked up among the entries of its host directory, so no typed name can lead outside the
// start directory (a link standing in it may).
//
// A component matches a host name that is the same in code page 437 without regard to the case
// of a-z; a host name that is no valid DOS 8.3 name also answers to its short alias STEM~N.EXT:
// STEM is the first up to six characters before the last dot that DOS accepts in a name, with
// a-z upper-cased, N counts 1, 2, ... over the host names with that STEM in byte order, and EXT
// is the first up to three accepted characters after the last dot ("sales 2024.csv" is
// SALES2~1.CSV; from N = 10 on, STEM gives up characters so that the alias stays eight long).
// Where several host names match, the one spelt exactly as typed wins, then the one spelt as the
// DOS name (in upper case), then the first in byte order.
class HostNames {
public:
    struct Resolved {
        enum class Kind {
            File, // an existing entry that is not a directory
            Missing, // nothing of that name: `hostPath` is where to create it
            Device, // a DOS device name without a colon, in an existing directory
        };

        Kind kind = Kind::Missing;
        std::string hostPath;
        HostFiles::Status status; // of a File
        DosDevice device = DosDevice::None; // of a Device
    };

    // Drive C: is the start directory of `files`, and host paths are relative to it.
    explicit HostNames(HostFiles& files);

    // Looks a path built by buildPath up, in the case it was typed (DosPath::typedCase); a file
    // that is missing is to be made under its DOS name, in upper case. A directory on the way that
    // is missing or no directory raises 76, the path of a directory itself raises 75, and failing
    // host calls raise what errorForOpen gives for `step`.
    Resolved resolve(std::string_view dosPath, OpenStep step) const;

    // The host name among `hostNames` that the component `component`, in the case it was typed,
    // matches, or an empty string.
    static std::string matchName(
        std::span<const std::string> hostNames, std::string_view component);
    // The short alias of each host name that is no valid 8.3 name, an empty string for the others.
    static std::vector<std::string> aliasesOf(std::span<const std::string> hostNames);

private:
    HostFiles& m_files;
};

} // namespace tidemark
