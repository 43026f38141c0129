/*
 * Converts values between UTF-8 and a named character set through two iconv handles, one for each
 * direction. A value being encoded goes through beginValue, feed for each piece and endValue; feed
 * copies plain ASCII directly where the set allows it and otherwise leaves the work to convert.
 * The first bytes land in m_kept up to the width, and the rest are converted just to be counted
 * and checked. Encoding and decoding share m_fault, so a fault must be read before the next value
 * is begun or decoded.
 */
#include "text/Transcoder.h"

#include "text/Utf8Decoder.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace tidemark {

namespace {

const iconv_t NoHandle = reinterpret_cast<iconv_t>(-1);

// ORs the bytes together, so one high bit anywhere shows in the result. No bytes at all count as
// ASCII.
bool isAscii(std::string_view bytes)
{
    unsigned char any = 0;
    for (char byte : bytes)
        any |= static_cast<unsigned char>(byte);
    return any < 0x80;
}

// Bytes C3 A9 become "C3h A9h"; the separator is left out while the result is still empty.
std::string hexBytes(std::string_view bytes)
{
    std::string out;
    for (char byte : bytes) {
        std::array<char, 8> text{};
        std::snprintf(text.data(), text.size(), "%s%02Xh", out.empty() ? "" : " ",
            static_cast<unsigned>(static_cast<unsigned char>(byte)));
        out += text.data();
    }
    return out;
}

} // namespace

struct Transcoder::Handles {
    iconv_t encoder = NoHandle; // UTF-8 to the character set
    iconv_t decoder = NoHandle; // the character set to UTF-8
    // Either handle may still be NoHandle when opening failed halfway, and iconv_close must not be
    // given that value.
    ~Handles()
    {
        if (encoder != NoHandle)
            iconv_close(encoder);
        if (decoder != NoHandle)
            iconv_close(decoder);
    }
};

std::unique_ptr<Transcoder> Transcoder::open(std::string_view name)
{
    std::string text(name);
    // A slash would let the name carry an iconv suffix such as //TRANSLIT, which substitutes
    // characters instead of reporting them as faults.
    if (text.empty() || text.find('/') != std::string::npos)
        return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->encoder = iconv_open(text.c_str(), "UTF-8");
    handles->decoder = iconv_open("UTF-8", text.c_str());
    if (handles->encoder == NoHandle || handles->decoder == NoHandle)
        return nullptr;
    std::unique_ptr<Transcoder> transcoder(new Transcoder(std::move(text), std::move(handles)));
    // ASCII passes unconverted only when every ASCII byte is itself in the character set.
    bool same = true;
    for (int ascii = 0; ascii < 0x80 && same; ++ascii) {
        std::string one(1, static_cast<char>(ascii));
        std::string back;
        same = transcoder->encode(one, 1) && transcoder->kept() == one
            && transcoder->encodedBytes() == 1 && transcoder->decode(one, back) && back == one;
    }
    // Set after the loop on purpose: while it is false, encode and decode go through iconv, so the
    // probe tests the real conversion and not the ASCII shortcut.
    transcoder->m_asciiSame = same;
    return transcoder;
}

Transcoder::Transcoder(std::string name, std::unique_ptr<Handles> handles)
    : m_name(std::move(name))
    , m_handles(std::move(handles))
{
}

Transcoder::~Transcoder() = default;

std::optional<char> Transcoder::asciiByte(char ascii)
{
    // Replaces any value in progress. The count check also guards front(): a character of two
    // bytes does not fit the width of 1 and leaves m_kept empty.
    if (!encode(std::string_view(&ascii, 1), 1) || m_encodedBytes != 1)
        return std::nullopt;
    return m_kept.front();
}

void Transcoder::beginValue(std::size_t width)
{
    m_width = width;
    m_kept.clear();
    m_encodedBytes = 0;
    m_carry.clear();
    m_full = false;
    m_fault = {};
    // Returns the encoder to its initial state, since the value before may have stopped at a fault
    // or inside a character.
    iconv(m_handles->encoder, nullptr, nullptr, nullptr, nullptr);
}

bool Transcoder::feed(std::string_view utf8)
{
    if (m_fault.kind != Fault::Kind::None)
        return false;
    std::string joined;
    // The carried bytes go in front of the new piece. The joined text lives in a local string,
    // because convert leaves `in` pointing into it until the remainder is copied back to m_carry.
    if (!m_carry.empty()) {
        joined = m_carry;
        joined += utf8;
        m_carry.clear();
        utf8 = joined;
    }
    if (m_asciiSame && isAscii(utf8)) {
        // With width 5, "abc" and then "defg" give room 2: m_kept becomes "abcde", m_full is set
        // and m_encodedBytes reaches 7.
        std::size_t room = m_full ? 0 : std::min(utf8.size(), m_width - m_kept.size());
        m_kept.append(utf8.substr(0, room));
        m_full = m_full || room < utf8.size();
        m_encodedBytes += utf8.size();
        return true;
    }
    const char* in = utf8.data();
    std::size_t size = utf8.size();
    if (!convert(in, size))
        return false;
    // A character cut off by the end of the piece waits for the next one.
    m_carry.assign(in, size);
    return true;
}

bool Transcoder::endValue()
{
    if (m_fault.kind != Fault::Kind::None)
        return false;
    // Bytes still carried here are a character that no further piece will complete.
    if (!m_carry.empty())
        return noteFault(m_carry.data(), m_carry.size(), true);
    return true;
}

bool Transcoder::encode(std::string_view utf8, std::size_t width)
{
    beginValue(width);
    return feed(utf8) && endValue();
}

// Advances `in` and `size` past what was converted; on true, whatever remains is the start of an
// unfinished character.
bool Transcoder::convert(const char*& in, std::size_t& size)
{
    std::array<char, 1024> scratch{};
    // Last the shift back to the initial state, for character sets that have states; it makes
    // each piece complete, so that ASCII may pass unconverted between pieces.
    bool flushed = false;
    while (!flushed) {
        bool intoSlot = !m_full;
        std::string_view target;
        char* out = scratch.data();
        std::size_t room = scratch.size();
        std::size_t start = m_kept.size();
        if (intoSlot) {
            // Opens the whole remaining slot for iconv to write into, then trims it to what was
            // written. With width 4 and 3 bytes kept, a character of two bytes meets E2BIG, m_kept
            // goes back to 3, and the next pass converts it into scratch, giving a count of 5.
            m_kept.resize(m_width);
            out = m_kept.data() + start;
            room = m_width - start;
        }
        std::size_t left = room;
        char* inBytes = const_cast<char*>(in);
        std::size_t result = size == 0 ? iconv(m_handles->encoder, nullptr, nullptr, &out, &left)
                                       : iconv(m_handles->encoder, &inBytes, &size, &out, &left);
        int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        in = inBytes;
        std::size_t written = room - left;
        m_encodedBytes += written;
        if (intoSlot)
            m_kept.resize(start + written);
        if (error == 0) {
            flushed = size == 0;
        } else if (error == E2BIG) {
            // Stays set for the rest of the value, so a later, shorter character cannot slip in
            // behind one that did not fit. When scratch itself fills up, this just starts another
            // pass.
            m_full = true;
        } else if (error == EILSEQ) {
            return noteFault(in, size, false);
        } else {
            // EINVAL: the piece ends inside a character.
            return true;
        }
    }
    return true;
}

// iconv reports EILSEQ both for malformed input and for a character the set lacks; decoding the
// rest tells them apart. The result is always false, so callers can return it directly.
bool Transcoder::noteFault(const char* at, std::size_t size, bool atEnd)
{
    std::string_view rest(at, size);
    // The character that the UTF-8 bytes at the front of the rest form, if they form one whole.
    const std::optional<char32_t> character = Utf8Decoder::firstCharacter(rest).codePoint;
    if (character && !atEnd) {
        m_fault.kind = Fault::Kind::NoForm;
        m_fault.codePoint = *character;
    } else {
        m_fault.kind = Fault::Kind::NotUtf8;
        m_fault.bytes = std::string(rest.substr(0, 1));
    }
    return false;
}

bool Transcoder::decode(std::string_view bytes, std::string& out)
{
    m_fault = {};
    out.clear();
    if (m_asciiSame && isAscii(bytes)) {
        out.assign(bytes);
        return true;
    }
    iconv(m_handles->decoder, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 1024> scratch{};
    char* in = const_cast<char*>(bytes.data());
    std::size_t size = bytes.size();
    for (bool flushed = false; !flushed;) {
        char* to = scratch.data();
        std::size_t left = scratch.size();
        // Once the input is used up, a call without input writes out anything the decoder still
        // holds.
        std::size_t result = size == 0 ? iconv(m_handles->decoder, nullptr, nullptr, &to, &left)
                                       : iconv(m_handles->decoder, &in, &size, &to, &left);
        int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        // Appended before the error is looked at, so after a fault `out` holds the text decoded up
        // to the bad byte.
        out.append(scratch.data(), scratch.size() - left);
        if (error == 0) {
            flushed = size == 0;
        } else if (error != E2BIG) {
            // EILSEQ, or EINVAL for bytes that end inside a character.
            m_fault.kind = Fault::Kind::NotValid;
            m_fault.bytes = std::string(in, 1);
            return false;
        }
    }
    return true;
}

std::string Transcoder::describeFault() const
{
    switch (m_fault.kind) {
    case Fault::Kind::None:
        break;
    case Fault::Kind::NoForm: {
        std::array<char, 16> code{};
        // Pads to at least four digits, so E9h shows as U+00E9.
        std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(m_fault.codePoint));
        return std::string(code.data()) + " has no form in " + m_name;
    }
    case Fault::Kind::NotUtf8:
        return "byte " + hexBytes(m_fault.bytes) + " is not UTF-8";
    case Fault::Kind::NotValid:
        return "byte " + hexBytes(m_fault.bytes) + " is not valid in " + m_name;
    }
    return {};
}

// One OR runs across all the values; an empty list, or one of empty values, gives true.
bool Transcoder::allAscii(std::span<const std::string_view> values)
{
    unsigned char any = 0;
    for (std::string_view value : values) {
        for (char byte : value)
            any |= static_cast<unsigned char>(byte);
    }
    return any < 0x80;
}

} // namespace tidemark
