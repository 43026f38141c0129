#include "runtime/files/HostNames.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

#include "runtime/errors/RuntimeError.h"
#include "runtime/files/DosPath.h"
#include "text/Cp437.h"
#include "text/Utf8Decoder.h"

namespace tidemark {

namespace {

constexpr std::size_t MaxAliasStemLength = 6;
constexpr std::string_view StartDirectory = ".";

std::string upperCase(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        result += upperCaseLetter(c);
    return result;
}

// Names that no component can stand for: the directory's own entries, and anything a host
// could not have listed as one name.
bool isUnreachable(std::string_view hostName)
{
    return hostName.empty() || hostName == "." || hostName == ".."
        || hostName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos;
}

// A DOS name without the empty extension that a trailing dot stands for: "ABC." is "ABC".
std::string_view withoutTrailingDot(std::string_view component)
{
    if (!component.empty() && component.back() == '.')
        component.remove_suffix(1);
    return component;
}

// The byte, upper-cased, of a character that DOS accepts in a file name: code page 437 has it,
// and it is no control character, blank, dot, wildcard, separator or refused character.
std::optional<char> acceptedByte(char32_t codePoint)
{
    const auto byte = Cp437::fromUnicode(codePoint, false);
    if (!byte || *byte <= 0x20)
        return std::nullopt;
    constexpr std::string_view NotInNames = "\"*+,./:;<=>?[\\]|";
    const auto c = static_cast<char>(*byte);
    if (NotInNames.find(c) != std::string_view::npos)
        return std::nullopt;
    return upperCaseLetter(c);
}

// The accepted characters of some text, at most `limit` of them.
std::string acceptedPart(std::string_view text, std::size_t limit)
{
    std::string part;
    for (char32_t codePoint : Utf8Decoder::decodeReplacing(text)) {
        if (part.size() == limit)
            break;
        if (const auto byte = acceptedByte(codePoint))
            part += *byte;
    }
    return part;
}

// A host name DOS could hold as it is: a name part of one to eight accepted characters, and
// perhaps a dot and an extension of one to three.
bool isShortName(std::string_view hostName)
{
    std::size_t nameLength = 0;
    std::size_t extensionLength = 0;
    bool inExtension = false;
    for (char32_t codePoint : Utf8Decoder::decodeReplacing(hostName)) {
        if (codePoint == '.' && !inExtension) {
            inExtension = true;
            continue;
        }
        if (!acceptedByte(codePoint))
            return false;
        ++(inExtension ? extensionLength : nameLength);
    }
    return nameLength >= 1 && nameLength <= DosPath::MaxNameLength
        && (inExtension ? extensionLength >= 1 && extensionLength <= DosPath::MaxExtensionLength
                        : true);
}

// The indices of the names in byte order.
std::vector<std::size_t> byteOrder(std::span<const std::string> hostNames)
{
    std::vector<std::size_t> order(hostNames.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
    return order;
}

// The path of an entry of a directory, relative to the start directory ".".
std::string hostPathOf(const std::string& directory, std::string_view name)
{
    if (directory == StartDirectory)
        return std::string(name);
    std::string path = directory;
    path += '/';
    path += name;
    return path;
}

} // namespace

HostNames::HostNames(HostFiles& files)
    : m_files(files)
{
}

std::vector<std::string> HostNames::aliasesOf(std::span<const std::string> hostNames)
{
    std::vector<std::string> aliases(hostNames.size());
    std::map<std::string, int> stemCounts;
    for (std::size_t index : byteOrder(hostNames)) {
        const std::string_view name = hostNames[index];
        if (isUnreachable(name) || isShortName(name))
            continue;
        const std::size_t lastDot = name.rfind('.');
        const bool hasExtension = lastDot != std::string_view::npos && lastDot > 0;
        const std::string stem
            = acceptedPart(hasExtension ? name.substr(0, lastDot) : name, MaxAliasStemLength);
        const std::string extension = hasExtension
            ? acceptedPart(name.substr(lastDot + 1), DosPath::MaxExtensionLength)
            : "";
        const std::string tail = "~" + std::to_string(++stemCounts[stem]);
        if (tail.size() > DosPath::MaxNameLength)
            continue;
        std::string& alias = aliases[index];
        alias = stem.substr(0, std::min(stem.size(), DosPath::MaxNameLength - tail.size())) + tail;
        if (!extension.empty())
            alias += "." + extension;
    }
    return aliases;
}

std::string HostNames::matchName(std::span<const std::string> hostNames, std::string_view component)
{
    const std::string_view key = withoutTrailingDot(component);
    if (key.empty())
        return {};
    const std::string upperKey = upperCase(key);
    const std::vector<std::string> aliases = aliasesOf(hostNames);

    // The name as typed, then the DOS name (upper case), then the first in byte order that
    // matches without regard to case or through its alias.
    std::optional<std::size_t> upperMatch;
    std::optional<std::size_t> firstMatch;
    for (std::size_t index : byteOrder(hostNames)) {
        const std::string& name = hostNames[index];
        if (isUnreachable(name))
            continue;
        const auto bytes = Cp437::fromUtf8(name, false);
        if (bytes && *bytes == key)
            return name;
        if (!upperMatch && bytes && *bytes == upperKey)
            upperMatch = index;
        if (!firstMatch && ((bytes && upperCase(*bytes) == upperKey) || aliases[index] == upperKey))
            firstMatch = index;
    }
    if (upperMatch)
        return hostNames[*upperMatch];
    return firstMatch ? hostNames[*firstMatch] : std::string();
}

HostNames::Resolved HostNames::resolve(std::string_view dosPath, OpenStep step) const
{
    std::string_view rest = dosPath;
    if (rest.size() >= 2 && rest[1] == ':')
        rest.remove_prefix(2);
    if (!rest.empty() && isPathSeparator(rest.front()))
        rest.remove_prefix(1);

    std::vector<std::string_view> components;
    for (;;) {
        const std::size_t end = rest.find_first_of("\\/");
        components.push_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    const std::string_view last = components.back();
    components.pop_back();

    std::string directory(StartDirectory);
    std::vector<std::string> names;
    HostFiles::Status status;
    for (std::string_view component : components) {
        if (component.empty())
            continue;
        if (const HostError error = m_files.listDirectory(directory, names);
            error != HostError::None)
            raiseError(errorForOpen(step, error, OpenTarget::Directory));
        const std::string match = matchName(names, component);
        if (match.empty())
            raiseError(ErrPathNotFound);
        std::string path = hostPathOf(directory, match);
        if (const HostError error = m_files.statusOfPath(path, status); error != HostError::None)
            raiseError(errorForOpen(step, error, OpenTarget::Directory));
        if (!status.isDirectory)
            raiseError(ErrPathNotFound);
        directory = std::move(path);
    }

    // A path that ends in a separator names the directory itself.
    if (withoutTrailingDot(last).empty())
        raiseError(ErrPathFileAccess);

    Resolved resolved;
    if (const DosDevice device = dosDeviceOfPath(last); device != DosDevice::None) {
        resolved.kind = Resolved::Kind::Device;
        resolved.device = device;
        return resolved;
    }

    if (const HostError error = m_files.listDirectory(directory, names); error != HostError::None)
        raiseError(errorForOpen(step, error, OpenTarget::Directory));
    const std::string match = matchName(names, last);
    if (match.empty()) {
        resolved.kind = Resolved::Kind::Missing;
        resolved.hostPath
            = hostPathOf(directory, Cp437::toUtf8(upperCase(withoutTrailingDot(last))));
        return resolved;
    }
    resolved.hostPath = hostPathOf(directory, match);
    if (const HostError error = m_files.statusOfPath(resolved.hostPath, resolved.status);
        error != HostError::None)
        raiseError(errorForOpen(step, error, OpenTarget::File));
    if (resolved.status.isDirectory)
        raiseError(ErrPathFileAccess);
    resolved.kind = Resolved::Kind::File;
    return resolved;
}

} // namespace tidemark
