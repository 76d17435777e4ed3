#include "encoding/SplitString.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* text;
    const char* separators;
    // Counts cuts, not pieces: with 1, a,b,c becomes a and b,c. With 0 the number of cuts is
    // unbounded.
    size_t limit;
    std::vector<std::string> pieces;
};

class SplitStringCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringCases, Pieces)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitString(c.text, c.separators, c.limit), c.pieces) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitStringCases,
    // clang-format off
    ::testing::Values(
        SplitCase{"res/mini,client.zip,1048576,0123", ",", 10,
                  {"res/mini", "client.zip", "1048576", "0123"}},
        SplitCase{",,a,b", ",", 10, {"a", "b"}},
        SplitCase{"a,,,b", ",", 10, {"a", "b"}},
        SplitCase{"a,b,", ",", 10, {"a", "b"}},
        SplitCase{"", ",", 10, {""}},
        SplitCase{",,,", ",", 10, {}},
        SplitCase{"abc", ",", 10, {"abc"}},
        SplitCase{"a/b,c;d", "/,;", 10, {"a", "b", "c", "d"}},
        // limit 10: ten cuts, the eleventh piece holds the rest, separators included
        SplitCase{"1/2/3/4/5/6/7/8/9/10/11/12", "/", 10,
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11/12"}},
        SplitCase{"1/2/3/4/5/6/7/8/9/10/11", "/", 10,
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
        SplitCase{"a,b,c", ",", 0, {"a", "b", "c"}},
        SplitCase{"a,b,c", ",", 1, {"a", "b,c"}},
        // a skipped leading separator counts as a cut toward the limit
        SplitCase{",a,b", ",", 1, {"a,b"}}));
// clang-format on

}  // namespace
