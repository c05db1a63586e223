/*
 * Offsets from the accessibility bus against a field's text: reads clipped,
 * edits refused whole when they reach outside the text or the string, at
 * the int32 extremes a peer may send.
 */
#include "glui_a11y_text_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

// The first three numbers are the raw call, the last two the clipped range it must give. An end of
// -1 asks for the whole rest of the text, as in the first row of the table.
struct ReadCase {
    const char *name;
    int length, start, end;
    int want_start, want_end;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
// of a dump of the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class ReadRange : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRange, IsClippedIntoTheText)
{
    const ReadCase &c = GetParam();
    const A11yRange r = a11y_read_range(c.length, c.start, c.end);
    EXPECT_EQ(r.start, c.want_start);
    EXPECT_EQ(r.end, c.want_end);
}

// A negative end is taken as the text's end before the two offsets are compared: with length 4,
// (INT_MAX, INT_MIN) becomes (4, 4). A backwards pair collapses onto its end, so (3, 1) gives (1,
// 1) and end minus start stays at 0.
const ReadCase READS[] = {
    {"WholeTextAsLibatspiAsks", 4, 0, -1, 0, 4},
    {"Inside", 4, 1, 3, 1, 3},
    {"PastTheEndReadsWhatIsThere", 4, 0, 9999, 0, 4},
    {"BeforeTheStart", 4, -5, 2, 0, 2},
    {"BackwardsIsEmptyNeverNegative", 4, 3, 1, 1, 1},
    {"Extremes", 4, INT_MIN, INT_MAX, 0, 4},
    {"ExtremesBackwardsANegativeEndIsTheEnd", 4, INT_MAX, INT_MIN, 4, 4},
    {"BothAtTheTop", 4, INT_MAX, INT_MAX, 4, 4},
    {"EmptyText", 0, 0, -1, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, ReadRange, ::testing::ValuesIn(READS),
                         [](const ::testing::TestParamInfo<ReadCase> &i) { return std::string(i.param.name); });

// Here -1 has no special meaning: a single offset below 0 goes to 0, whereas -1 as a range's end
// means the text's end.
TEST(ClipOffset, KeepsAnOffsetInsideTheTextAtEitherExtreme)
{
    EXPECT_EQ(a11y_clip_offset(4, INT_MIN), 0);
    EXPECT_EQ(a11y_clip_offset(4, -1), 0);
    EXPECT_EQ(a11y_clip_offset(4, 2), 2);
    EXPECT_EQ(a11y_clip_offset(4, 4), 4);
    EXPECT_EQ(a11y_clip_offset(4, INT_MAX), 4);
}

struct DeleteCase {
    const char *name;
    int length, start, end;
    // The wanted offsets are compared only when this is true, so the zeros in the refused rows are
    // fillers.
    bool taken;
    int want_start, want_end;
};

void PrintTo(const DeleteCase &c, std::ostream *os) { *os << c.name; }

class DeleteRange : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteRange, IsTakenOnlyInsideTheText)
{
    const DeleteCase &c = GetParam();
    // No accepted range can hold -7, so finding it afterwards proves that the call did not write
    // the output.
    A11yRange r = {-7, -7};
    ASSERT_EQ(a11y_delete_range(c.length, c.start, c.end, &r), c.taken);
    if (c.taken) {
        EXPECT_EQ(r.start, c.want_start);
        EXPECT_EQ(r.end, c.want_end);
    } else {
        EXPECT_EQ(r.start, -7) << "a refused range is left alone";
    }
}

// Deleting is stricter than reading: only -1 stands for the end, and -2 is refused. An empty range
// at the very end, (4, 4), is still taken.
const DeleteCase DELETES[] = {
    {"Inside", 4, 1, 3, true, 1, 3},
    {"ToTheEndByMinusOne", 4, 2, -1, true, 2, 4},
    {"Everything", 4, 0, 4, true, 0, 4},
    {"EmptyAtTheEnd", 4, 4, 4, true, 4, 4},
    /* Seed "0.11" with (5, 2) read as (2, end) once made it 0.1111 */
    {"StartPastTheEndBackwards", 4, 5, 2, false, 0, 0},
    {"Backwards", 4, 3, 1, false, 0, 0},
    {"EndPastTheText", 4, 0, 5, false, 0, 0},
    {"NegativeStart", 4, -1, 2, false, 0, 0},
    /* a negative end other than -1 once meant "to the end": Length 1000 became 10000 */
    {"ExtremesBackwards", 4, INT_MAX, INT_MIN, false, 0, 0},
    {"ExtremeEnd", 4, 0, INT_MAX, false, 0, 0},
    {"MinusTwoEnd", 4, 0, -2, false, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, DeleteRange, ::testing::ValuesIn(DELETES),
                         [](const ::testing::TestParamInfo<DeleteCase> &i) { return std::string(i.param.name); });

struct InsertCase {
    const char *name;
    int text_length, position, string_length, length;
    // A length of -1 asks for the whole string, and want_take is the count then expected. It is
    // ignored when the call must be refused.
    bool taken;
    int want_take;
};

void PrintTo(const InsertCase &c, std::ostream *os) { *os << c.name; }

class InsertSpan : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertSpan, TakesNoMoreThanTheStringHasAtAPlaceInTheText)
{
    const InsertCase &c = GetParam();
    int take = -7;
    ASSERT_EQ(a11y_insert_span(c.text_length, c.position, c.string_length, c.length, &take), c.taken);
    EXPECT_EQ(take, c.taken ? c.want_take : -7);
}

// Position 4 in a text of 4 is accepted, since it appends, while 5 is refused. A length of 0 is a
// valid request that takes nothing, unlike -2, which is refused.
const InsertCase INSERTS[] = {
    {"WholeStringByMinusOne", 4, 0, 1, -1, true, 1},
    {"WholeStringByItsLength", 4, 4, 3, 3, true, 3},
    {"PartOfTheString", 4, 2, 3, 2, true, 2},
    {"NothingAtAll", 4, 2, 3, 0, true, 0},
    /* InsertText(0, "1", 1000) once read 999 bytes past the string */
    {"LengthPastTheString", 4, 0, 1, 1000, false, 0},
    {"LengthAtTheExtreme", 4, 0, 1, INT_MAX, false, 0},
    {"NegativeLength", 4, 0, 1, -2, false, 0},
    {"NegativeLengthAtTheExtreme", 4, 0, 1, INT_MIN, false, 0},
    {"PositionPastTheText", 4, 5, 1, -1, false, 0},
    {"NegativePosition", 4, -1, 1, -1, false, 0},
    {"PositionAtTheExtreme", 4, INT_MAX, 1, -1, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, InsertSpan, ::testing::ValuesIn(INSERTS),
                         [](const ::testing::TestParamInfo<InsertCase> &i) { return std::string(i.param.name); });

} // namespace
