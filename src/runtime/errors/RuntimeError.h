#pragma once

#include <cstdint>
#include <exception>
#include <new>

namespace tidemark {

// A run-time error: a 16-bit code unwound from the failing step to the one handler that writes the
// report and ends the program (or to the keyboard input statement, which asks again). It carries
// the code only, so raising it can never fail.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(std::uint16_t code) noexcept
        : m_code(code)
    {
    }

    std::uint16_t code() const noexcept { return m_code; }
    const char* what() const noexcept override { return "run-time error"; }

private:
    std::uint16_t m_code = 0;
};

// Raises the run-time error `code`; never returns.
[[noreturn]] inline void raiseError(std::uint16_t code)
{
    throw RuntimeError(code);
}

// The error numbers that this program raises.
constexpr std::uint16_t ErrIllegalFunctionCall = 5;
constexpr std::uint16_t ErrOutOfMemory = 7;
constexpr std::uint16_t ErrOutOfStringSpace = 14;
constexpr std::uint16_t ErrDeviceTimeout = 24;
constexpr std::uint16_t ErrFieldOverflow = 50;
constexpr std::uint16_t ErrInternalError = 51;
constexpr std::uint16_t ErrBadFileNameOrNumber = 52;
constexpr std::uint16_t ErrFileNotFound = 53;
constexpr std::uint16_t ErrBadFileMode = 54;
constexpr std::uint16_t ErrFileAlreadyOpen = 55;
constexpr std::uint16_t ErrDeviceIoError = 57;
constexpr std::uint16_t ErrBadRecordLength = 59;
constexpr std::uint16_t ErrDiskFull = 61;
constexpr std::uint16_t ErrInputPastEnd = 62;
constexpr std::uint16_t ErrBadFileName = 64;
constexpr std::uint16_t ErrTooManyFiles = 67;
constexpr std::uint16_t ErrDeviceUnavailable = 68;
constexpr std::uint16_t ErrPermissionDenied = 70;
constexpr std::uint16_t ErrDiskNotReady = 71;
constexpr std::uint16_t ErrPathFileAccess = 75;
constexpr std::uint16_t ErrPathNotFound = 76;

// Codes outside the error numbers.
constexpr std::uint16_t CodeBreak = 0x800D;
constexpr std::uint16_t CodeStringSpaceCorrupt = 0x9000;
constexpr std::uint16_t CodeOutOfStackSpace = 0x9007;
constexpr std::uint16_t CodeStartupFirst = 0x9800;
constexpr std::uint16_t CodeStartupOutOfMemory = 0x9802;

// The code of the exception being handled, for the handlers that report it: a run-time error's
// own, "Out of memory" for a failed allocation, the internal error for anything unforeseen. Only
// called inside a catch block.
inline std::uint16_t codeOfCurrentException() noexcept
{
    try {
        throw;
    } catch (const RuntimeError& error) {
        return error.code();
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    } catch (...) {
        return ErrInternalError;
    }
}

} // namespace tidemark
