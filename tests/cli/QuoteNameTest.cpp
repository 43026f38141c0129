#include "cli/QuoteName.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark {
namespace {

// The expected forms are what GNU cat prints for the same names in its diagnostics.
TEST(QuoteName, QuotesControlAndNonUtf8BytesAsTheGnuToolsDo)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        // Printable UTF-8 stands as it is, blanks and quotes included.
        {"in.csv", "in.csv"},
        {"a b.csv", "a b.csv"},
        {"it's", "it's"},
        {"caf\xC3\xA9.csv", "caf\xC3\xA9.csv"},
        {"", ""},
        // Control characters, at the start, inside and at the end.
        {"x\ny", "'x'$'\\n''y'"},
        {"\nfoo", "''$'\\n''foo'"},
        {"foo\n", "'foo'$'\\n'"},
        {"a\n\tb", "'a'$'\\n\\t''b'"},
        {"e\x1B[31m", "'e'$'\\033''[31m'"},
        {"x\x7F", "'x'$'\\177'"},
        {"\a\b\f\r\v", "''$'\\a\\b\\f\\r\\v'"},
        {"caf\xC3\xA9\n", "'caf\xC3\xA9'$'\\n'"},
        // A C1 control is printable UTF-8 bytes but no printable character.
        {"\xC2\x85x", "''$'\\302\\205''x'"},
        // Not UTF-8: a stray byte, an overlong form, a surrogate, a cut sequence.
        {"\xFF.csv", "''$'\\377''.csv'"},
        {"\xC1\x81", "''$'\\301\\201'"},
        {"\xED\xA0\x80", "''$'\\355\\240\\200'"},
        {"ab\xE2\x82", "'ab'$'\\342\\202'"},
        // A single quote in a quoted name closes the quotes for an escaped one.
        {"it's\n", "'it'\\''s'$'\\n'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(quoteName(c.name), c.shown);
    }
}

} // namespace
} // namespace tidemark
