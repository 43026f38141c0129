/*
 * Turns typed file names into full DOS paths and sorts out names that stand for devices. The names
 * are handled as plain text: no host file is looked at and no state is kept between calls. A
 * run-time device name such as "COM1:" has to be recognised from the typed name, since the path
 * builder refuses its colon with an error. A name such as "NUL" passes the builder as an ordinary
 * component, so it is looked for afterwards in the last component of the path.
 */
#include "runtime/files/DosPath.h"

#include <array>
#include <utility>
#include <vector>

#include "runtime/errors/RuntimeError.h"

namespace tidemark {

namespace {

// Bytes below 20h and these eleven can never stand in a DOS file name.
bool isRefused(char c)
{
    // Plain char may be signed: without the cast, bytes from 80h up, which are letters and signs
    // in code page 437, could compare as negative and be refused.
    if (static_cast<unsigned char>(c) < 0x20)
        return true;
    constexpr std::string_view Refused = "\"+,:;<=>[]|";
    return Refused.find(c) != std::string_view::npos;
}

// The DOS form of one typed component that is neither "." nor "..", in the case it was typed: a
// dot put in after the eighth character of the name part, the extension cut to three characters.
// Every typed character is checked, also those that the cut drops.
std::string dosComponent(std::string_view typed, bool& isWildcard)
{
    // The caller has already dealt with "." and "..", so a leading dot here means a component with
    // no name part.
    if (!typed.empty() && typed.front() == '.')
        raiseError(ErrBadFileName);
    std::string component;
    bool inExtension = false;
    std::size_t nameLength = 0;
    std::size_t extensionLength = 0;
    for (char c : typed) {
        if (isRefused(c))
            raiseError(ErrBadFileName);
        if (c == '*' || c == '?')
            isWildcard = true;
        if (c == '.') {
            if (inExtension)
                raiseError(ErrBadFileName);
            inExtension = true;
            component += '.';
            continue;
        }
        if (!inExtension) {
            if (nameLength < DosPath::MaxNameLength) {
                component += c;
                ++nameLength;
                continue;
            }
            // The ninth character opens the extension itself: "LONGFILENAME" becomes
            // "LONGFILE.NAM". The extension now counts as begun, so "LONGFILENAME.TXT" raises the
            // error at its own dot.
            inExtension = true;
            component += '.';
        }
        if (extensionLength < DosPath::MaxExtensionLength) {
            component += c;
            ++extensionLength;
        }
    }
    return component;
}

} // namespace

DosPath buildPath(std::string_view name)
{
    std::string_view rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        if (upperCaseLetter(name[0]) != 'C')
            raiseError(ErrDeviceUnavailable);
        rest.remove_prefix(2);
    }

    DosPath result;
    std::string& path = result.typedCase;
    path = "C:";
    if (!rest.empty() && isPathSeparator(rest.front())) {
        path += rest.front();
        rest.remove_prefix(1);
    } else {
        path += '\\';
    }

    // Where each component of the path begins, so that ".." can take the last one away again.
    std::vector<std::size_t> componentStarts;
    for (;;) {
        const std::size_t end = rest.find_first_of("\\/");
        const std::string_view typed = rest.substr(0, end);
        const bool isLast = end == std::string_view::npos;
        bool isWildcard = false;
        if (typed == "..") {
            if (componentStarts.empty())
                raiseError(ErrBadFileName);
            // The separator before the removed component stays, so the next one can be appended
            // directly: for "A\B\..\X" the starts are 3 and 5, the path is cut back to "C:\A\",
            // and X gives "C:\A\X".
            path.resize(componentStarts.back());
            componentStarts.pop_back();
        } else if (typed != ".") {
            // An empty component counts too, so ".." after a doubled separator takes away only the
            // extra separator.
            componentStarts.push_back(path.size());
            path += dosComponent(typed, isWildcard);
            if (!isLast)
                path += rest[end];
        }
        // Checked after every component, so a path that grows too long midway is refused even if a
        // later ".." would shorten it.
        if (path.size() > DosPath::MaxLength)
            raiseError(ErrBadFileName);
        if (isLast) {
            result.lastComponentIsWildcard = isWildcard;
            result.path.reserve(path.size());
            for (char c : path)
                result.path += upperCaseLetter(c);
            return result;
        }
        rest.remove_prefix(end + 1);
    }
}

DeviceCode deviceCodeOfName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, DeviceCode>, 9> Devices = {{
        {"KYBD", DeviceCode::Keyboard},
        {"SCRN", DeviceCode::Screen},
        {"CONS", DeviceCode::Console},
        {"COM1", DeviceCode::Com1},
        {"COM2", DeviceCode::Com2},
        {"LPT1", DeviceCode::Lpt1},
        {"LPT2", DeviceCode::Lpt2},
        {"LPT3", DeviceCode::Lpt3},
        {"PIPE", DeviceCode::Pipe},
    }};
    // Text after the colon is not looked at here: "com1:9600" gives Com1.
    if (name.size() < 5 || name[4] != ':')
        return DeviceCode::File;
    std::string prefix;
    for (char c : name.substr(0, 4))
        prefix += upperCaseLetter(c);
    for (const auto& [deviceName, code] : Devices) {
        if (prefix == deviceName)
            return code;
    }
    return DeviceCode::File;
}

DosDevice dosDeviceOfPath(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, DosDevice>, 12> Devices = {{
        {"NUL", DosDevice::Null},
        {"CON", DosDevice::Console},
        {"AUX", DosDevice::Absent},
        {"PRN", DosDevice::Absent},
        {"COM1", DosDevice::Absent},
        {"COM2", DosDevice::Absent},
        {"COM3", DosDevice::Absent},
        {"COM4", DosDevice::Absent},
        {"LPT1", DosDevice::Absent},
        {"LPT2", DosDevice::Absent},
        {"LPT3", DosDevice::Absent},
        {"CLOCK$", DosDevice::Absent},
    }};
    const std::size_t lastSeparator = path.find_last_of("\\/:");
    std::string_view last
        = lastSeparator == std::string_view::npos ? path : path.substr(lastSeparator + 1);
    // Cut at the first dot, so "C:\DIR\nul.txt" is compared as "NUL"; the whole stem must match,
    // so "NULL" stays a file name.
    last = last.substr(0, last.find('.'));
    std::string stem;
    for (char c : last)
        stem += upperCaseLetter(c);
    for (const auto& [deviceName, device] : Devices) {
        if (stem == deviceName)
            return device;
    }
    return DosDevice::None;
}

} // namespace tidemark
