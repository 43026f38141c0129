#pragma once

#include <string>
#include <string_view>

#include "runtime/files/DeviceCode.h"
#include "runtime/files/DosDevice.h"

namespace tidemark {

// A full DOS path built from a typed file name, and whether its last component holds an asterisk
// or a question mark (a wildcard, which no open accepts).
//
// Drive C: is the only drive: it is the directory the program was started in, and its current
// directory is its root, so a relative name starts at "C:\". The path holds code page 437 bytes,
// letters a-z upper-cased, both kinds of separator as typed, no "." or ".." component, and at most
// MaxLength characters.
struct DosPath {
    static constexpr std::size_t MaxLength = 129;
    // The 8.3 form of one component: a name part and an extension after a dot.
    static constexpr std::size_t MaxNameLength = 8;
    static constexpr std::size_t MaxExtensionLength = 3;

    std::string path;
    // The same path with the letters in the case they were typed: host names spelt that way are
    // matched first.
    std::string typedCase;
    bool lastComponentIsWildcard = false;
};

// DOS folds the case of a-z only, in file names and in device options alike.
constexpr char upperCaseLetter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The option BIN of a printer or a serial port, in either case.
constexpr bool isBinOption(std::string_view text)
{
    return text.size() == 3 && upperCaseLetter(text[0]) == 'B' && upperCaseLetter(text[1]) == 'I'
        && upperCaseLetter(text[2]) == 'N';
}

constexpr bool isPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Builds the full path of a typed file name under the DOS name rules: raises 68 for a drive other
// than C:, and 64 for a refused character, a component that climbs above the root or starts with
// a dot, a second dot in a component, or a path longer than DosPath::MaxLength. A name part
// longer than eight characters gets a dot put in after the eighth; an extension keeps three.
DosPath buildPath(std::string_view name);

// The run-time device that a name opens: a device name has at least five characters, a colon as
// the fifth, and one of the device names as the first four (in any case). Every other name,
// including the DOS device names without a colon, is a file name.
DeviceCode deviceCodeOfName(std::string_view name);

// The DOS device, if any, that the last component of a built path names: NUL, CON, AUX, PRN,
// COM1-COM4, LPT1-LPT3 or CLOCK$, in any case and with any extension.
DosDevice dosDeviceOfPath(std::string_view path);

} // namespace tidemark
