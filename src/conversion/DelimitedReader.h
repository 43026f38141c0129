#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tidemark {

class Channel;
class FixedField;
class Runtime;

// How the line ends of an input stream are read. A stream opened by a file name is decided by its
// first line end where a field may end: a CR makes it a DOS text, read by the old rules to the
// byte (a line feed alone is dropped and the field runs on); an LF makes it a Linux text, in which
// every such LF that does not follow a CR is read as CR LF. The named devices are always DOS.
enum class LineEnds : std::uint8_t {
    Undecided,
    Dos,
    Linux,
};

// Turns the bytes of a delimited file into field values, as a stream of fields: a read statement
// takes the next fields wherever they stand, and a line end only ends a field. During a keyboard
// input statement the values come from the typed line instead.
//
// Beside the read statement, which reads one field at a time, readRecord reads a whole record in
// one pass where it stands in the read buffer; both give the same values, the same line count
// and the same decision on the line ends.
//
// The reader counts the lines of its input as it reads them: a line ends at every LF, and at
// every CR that no LF follows. (A serial port's field ends at its CR without reading on, so there
// a CR LF counts as two.)
class DelimitedReader {
public:
    // The raw text of one field, its opening quote included, holds at most this many bytes.
    static constexpr std::size_t MaxFieldText = 32766;

    explicit DelimitedReader(Runtime& runtime)
        : m_runtime(runtime)
    {
    }

    // Whether the input channel has no more data.
    bool atEnd(int number);
    void beginRead(int number);
    void readField(FixedField& target);
    void readField(std::string& target);
    void endRead();

    // Reads the next values.size() fields of a disk file at once, when they stand whole in its
    // read buffer and have the common shapes (no 00h, no 1Ah, no line feed that a DOS text drops);
    // else consumes nothing and gives false, and the read statement reads them. The values are
    // views into the read buffer, valid until the next read from the channel.
    bool readRecord(Channel& channel, std::span<std::string_view> values);

    // The 1-based line on which the field read last, or being read, begins.
    std::uint64_t fieldLine() const { return m_fieldLine; }
    // The 1-based line of the next byte of the input.
    std::uint64_t nextLine() const { return m_lineEnds + 1; }
    // How the line ends of the input are read, as far as decided.
    LineEnds lineEnds() const { return m_lineEndStyle; }

private:
    std::string_view nextValue();
    // Collects the raw text of the next field from the channel.
    std::string_view scanField(Channel& channel);
    // Starts the stream's own state when the channel is another than before.
    void followStream(const Channel& channel);
    void keep(std::uint8_t byte)
    {
        if (m_workFill == m_work.size())
            spillWork();
        m_work[m_workFill++] = static_cast<char>(byte);
    }
    void spillWork();

    Runtime& m_runtime;
    std::string m_typedValue;
    std::string m_fieldText;
    // The work area that gathers a field's bytes; it is appended to the field text when full.
    std::array<char, 255> m_work{};
    std::size_t m_workFill = 0;
    // The stream whose line ends are decided and counted.
    const Channel* m_stream = nullptr;
    LineEnds m_lineEndStyle = LineEnds::Undecided;
    std::uint64_t m_lineEnds = 0;
    std::uint64_t m_fieldLine = 1;
};

} // namespace tidemark
