/*
 * Checks that a slot's label counts from one, leaves out an empty name and quotes a line feed so
 * that the label stays on one line.
 */
#include "cli/Diagnostic.h"
#include "conversion/RecordLayout.h"

#include <gtest/gtest.h>

namespace tidemark {
namespace {

TEST(Diagnostic, ASlotIsNamedByItsNumberAndItsNameQuotedToOneLine)
{
    RecordLayout layout = *RecordLayout::fromSlots({Slot{"", 3}, Slot{"city", 5}, Slot{"a\nb", 2}});
    EXPECT_EQ(Diagnostic::slotLabel(layout, 0), "field 1");
    EXPECT_EQ(Diagnostic::slotLabel(layout, 1), "field 2 (city)");
    EXPECT_EQ(Diagnostic::slotLabel(layout, 2), "field 3 ('a'$'\\n''b')");
}

} // namespace
} // namespace tidemark
