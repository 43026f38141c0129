#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tidemark {

class Channel;
class FixedField;
class Runtime;

// Turns the bytes of a delimited file into field values, as a stream of fields: a read statement
// takes the next fields wherever they stand, and a line end only ends a field. During a keyboard
// input statement the values come from the typed line instead.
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

private:
    std::string_view nextValue();
    // Collects the raw text of the next field from the channel.
    std::string_view scanField(Channel& channel);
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
};

} // namespace tidemark
