/*
 * Checks conversion between UTF-8 and a named character set. A value is encoded either by encode()
 * in one call or by beginValue(), feed() and endValue() in pieces. Afterwards kept() holds what
 * fits the given width, and encodedBytes() gives the length of the whole value in the target set.
 * When a conversion fails, describeFault() names the character or byte that stopped it.
 */
#include "text/Transcoder.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark {
namespace {

std::unique_ptr<Transcoder> openOrFail(std::string_view name)
{
    std::unique_ptr<Transcoder> transcoder = Transcoder::open(name);
    // The ASSERT macros return without a value, so a function with a result has to use EXPECT.
    EXPECT_TRUE(transcoder) << name;
    return transcoder;
}

TEST(Transcoder, CodePagesTakeEachCharacterAsOneByteAndGiveItBack)
{
    const struct {
        const char* charset;
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"CP437", "\u00e9", "\x82"},
        {"CP437", "\u00df", "\xe1"},
        {"CP437", "\u2500", "\xc4"},
        {"CP437", "\u2591", "\xb0"},
        {"CP850", "\u00e9", "\x82"},
        {"CP850", "\u00df", "\xe1"},
        {"CP850", "\u2500", "\xc4"},
        {"CP850", "\u2591", "\xb0"},
        {"ISO-8859-1", "Zo\u00eb M\u00fcller", "Zo\xeb M\xfcller"},
        {"UTF-8", "\u20ac", "\u20ac"},
        {"CP437", "plain ASCII, 0-9", "plain ASCII, 0-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " " << c.utf8);
        std::unique_ptr<Transcoder> transcoder = openOrFail(c.charset);
        // The width of 100 is larger than any of these values, so nothing is cut and kept() is the
        // complete encoding.
        ASSERT_TRUE(transcoder->encode(c.utf8, 100));
        EXPECT_EQ(transcoder->kept(), c.bytes);
        EXPECT_EQ(transcoder->encodedBytes(), c.bytes.size());
        std::string back;
        ASSERT_TRUE(transcoder->decode(c.bytes, back));
        EXPECT_EQ(back, c.utf8);
    }
}

TEST(Transcoder, AWidthCountsTheTargetsBytesAndNeverCutsACharacter)
{
    const struct {
        const char* charset;
        std::string utf8;
        std::size_t width;
        std::string kept;
        std::size_t encodedBytes;
    } cases[] = {
        // Six characters, seven bytes of UTF-8: six bytes of CP437.
        {"CP437", "Zo\u00eb Mu", 6, "Zo\x89 Mu", 6},
        {"UTF-8", "Zo\u00eb Mu", 6, "Zo\u00eb M", 7},
        // The slot ends inside the two bytes of the e: the e is left out, and nothing after it.
        {"UTF-8", "Zo\u00ebx", 3, "Zo", 5},
        {"UTF-8", "\u20ac\u20ac", 5, "\u20ac", 6},
        {"UTF-8", "a\u20acb", 3, "a", 5},
        {"CP437", "\u2500\u2500\u2500", 2, "\xc4\xc4", 3},
        {"CP437", "", 4, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charset << " " << c.utf8 << " into " << c.width);
        std::unique_ptr<Transcoder> transcoder = openOrFail(c.charset);
        ASSERT_TRUE(transcoder->encode(c.utf8, c.width));
        EXPECT_EQ(transcoder->kept(), c.kept);
        EXPECT_EQ(transcoder->encodedBytes(), c.encodedBytes);
    }
}

TEST(Transcoder, AValueInPiecesIsConvertedAsAWhole)
{
    std::unique_ptr<Transcoder> transcoder = openOrFail("CP850");
    std::string value;
    // Every third character takes two bytes in UTF-8 but one in CP850, so the 5000 characters are
    // 6667 bytes going in and 5000 coming out.
    for (int i = 0; i < 5000; ++i)
        value += i % 3 == 0 ? "\u00e9" : "x";
    std::string expected;
    for (int i = 0; i < 5000; ++i)
        expected += i % 3 == 0 ? '\x82' : 'x';
    // Pieces of every small size, so that most characters are cut by a piece's end.
    for (std::size_t piece : {1u, 2u, 3u, 5u, 4096u}) {
        SCOPED_TRACE(piece);
        // One transcoder serves all the piece sizes, so beginValue() has to clear what the
        // previous value left behind.
        transcoder->beginValue(100);
        for (std::size_t at = 0; at < value.size(); at += piece)
            ASSERT_TRUE(transcoder->feed(std::string_view(value).substr(at, piece)));
        ASSERT_TRUE(transcoder->endValue());
        EXPECT_EQ(transcoder->kept(), expected.substr(0, 100));
        EXPECT_EQ(transcoder->encodedBytes(), 5000u);
    }
}

TEST(Transcoder, FaultsNameTheCharacterOrTheBytes)
{
    const struct {
        const char* charset;
        std::string utf8;
        std::string fault;
    } encodes[] = {
        {"CP437", "price \u20ac", "U+20AC has no form in CP437"},
        {"ISO-8859-1", "\u2500", "U+2500 has no form in ISO-8859-1"},
        {"CP437", "\U0001F600", "U+1F600 has no form in CP437"},
        {"CP437", "a\xff", "byte FFh is not UTF-8"},
        {"UTF-8", "\xc0\x80", "byte C0h is not UTF-8"},
        {"UTF-8", "\xed\xa0\x80", "byte EDh is not UTF-8"},
        {"CP850", "cut \xc3", "byte C3h is not UTF-8"},
    };
    for (const auto& c : encodes) {
        SCOPED_TRACE(testing::Message() << c.charset << " " << c.utf8);
        std::unique_ptr<Transcoder> transcoder = openOrFail(c.charset);
        // Past the slot's end too: the rest of a value is checked as well.
        EXPECT_FALSE(transcoder->encode(c.utf8, 2));
        EXPECT_EQ(transcoder->describeFault(), c.fault);
    }
    std::unique_ptr<Transcoder> utf8 = openOrFail("UTF-8");
    std::string out;
    // E2 82 begins a three-byte character whose last byte is missing; the fault names the lead
    // byte, not the place where the input ends.
    EXPECT_FALSE(utf8->decode("ab\xe2\x82", out));
    EXPECT_EQ(utf8->describeFault(), "byte E2h is not valid in UTF-8");
    std::unique_ptr<Transcoder> cp1252 = openOrFail("CP1252");
    // CP1252 assigns no character to 81h.
    EXPECT_FALSE(cp1252->decode("x\x81", out));
    EXPECT_EQ(cp1252->describeFault(), "byte 81h is not valid in CP1252");
}

TEST(Transcoder, UnknownNamesAndSetsWithoutAOneByteBlank)
{
    EXPECT_FALSE(Transcoder::open("NO-SUCH-SET"));
    EXPECT_FALSE(Transcoder::open(""));
    // A suffix as iconv takes it is refused, although CP437 alone is a known name.
    EXPECT_FALSE(Transcoder::open("CP437//TRANSLIT"));
    std::unique_ptr<Transcoder> wide = openOrFail("UTF-16");
    // UTF-16 needs two bytes for a blank, so there is no single byte to return, though the set
    // itself opens.
    EXPECT_FALSE(wide->asciiByte(' '));
    std::unique_ptr<Transcoder> ebcdic = openOrFail("IBM037");
    // EBCDIC has the blank at 40h instead of 20h, so code that pads with blanks must ask for the
    // byte.
    EXPECT_EQ(ebcdic->asciiByte(' '), '\x40');
    EXPECT_EQ(openOrFail("cp437")->asciiByte('0'), '0');
}

} // namespace
} // namespace tidemark
