// Which replies to a chunk's range request are the one asked for.
#include "download/RangeReply.h"

#include <gtest/gtest.h>

namespace {

// Turns a verdict into a word, so a failed row prints what was expected and what came.
const char* Name(ReplyVerdict verdict)
{
    switch (verdict) {
    case ReplyVerdict::Right: return "RIGHT";
    case ReplyVerdict::WholeFile: return "WHOLE_FILE";
    case ReplyVerdict::Wrong: return "WRONG";
    // NoReply ends up here, as would a value outside the enum.
    default: return "NO_REPLY";
    }
}

constexpr ReplyVerdict RIGHT = ReplyVerdict::Right;
constexpr ReplyVerdict WHOLE_FILE = ReplyVerdict::WholeFile;
constexpr ReplyVerdict WRONG = ReplyVerdict::Wrong;
constexpr ReplyVerdict NO_REPLY = ReplyVerdict::NoReply;
// Whether the transfer ended by itself or was broken off, whatever number of bytes had come.
constexpr bool COMPLETED = true;
constexpr bool CUT = false;
// As a Content-Length, this marks a reply that sent none.
constexpr int64_t NONE = -1;

// Chunk 1 of a 5,000,000-byte package, and a package of one chunk.
const RangeAsked kSecondChunk = {2097152, 4194303, 5000000};
// Both ends are inclusive, so 0 to 999 is 1000 bytes and the range is the whole file. That is why
// a 200 with 1000 bytes is right for this chunk and not for the second one.
const RangeAsked kOnlyChunk = {0, 999, 1000};

// Headers that weren't sent are not held against a reply, but those that were must agree with the
// request. The stale copy's range has 2999999 - 2097152 + 1 = 902848 bytes, consistent in itself
// but not what was asked. The shifted range is 7 bytes off at both ends, so its length is right
// and its Content-Range alone gives it away. Half a body is NO_REPLY when cut off, while a body
// that ends by itself one byte short is WRONG.
TEST(RangeReply, OnlyTheReplyAskedForIsRight)
{
    struct Case {
        const char* row;
        RangeAsked asked;
        long status;
        int64_t contentLength;
        const char* contentRange;  // nullptr: not sent
        // Bytes that arrived, which may differ from what Content-Length announced.
        uint64_t bodyBytes;
        bool completed;
        ReplyVerdict verdict;
    };
    // clang-format off
    const Case cases[] = {
        {"exact range",               kSecondChunk, 206, 2097152, "bytes 2097152-4194303/5000000", 2097152, COMPLETED, RIGHT},
        {"total unknown",             kSecondChunk, 206, 2097152, "bytes 2097152-4194303/*",       2097152, COMPLETED, RIGHT},
        {"no Content-Range",          kSecondChunk, 206, 2097152, nullptr,                         2097152, COMPLETED, RIGHT},
        {"no Content-Length",         kSecondChunk, 206, NONE,    nullptr,                         2097152, COMPLETED, RIGHT},
        {"error after the last byte", kSecondChunk, 206, 2097152, nullptr,                         2097152, CUT,       RIGHT},
        {"one chunk, whole file",     kOnlyChunk,   200, 1000,    nullptr,                         1000,    COMPLETED, RIGHT},
        {"whole file, many chunks",   kSecondChunk, 200, 5000000, nullptr,                         2097152, CUT,       WHOLE_FILE},
        {"416",                       kSecondChunk, 416, 9,       "bytes */5000000",               9,       COMPLETED, WRONG},
        {"error page 404",            kSecondChunk, 404, 2097152, nullptr,                         2097152, COMPLETED, WRONG},
        {"error page 503",            kOnlyChunk,   503, 1000,    nullptr,                         1000,    COMPLETED, WRONG},
        {"stale copy, cut range",     kSecondChunk, 206, 902848,  "bytes 2097152-2999999/3000000", 902848,  COMPLETED, WRONG},
        {"stale copy, whole range",   kSecondChunk, 206, 2097152, "bytes 2097152-4194303/4194304", 2097152, COMPLETED, WRONG},
        {"range shifted",             kSecondChunk, 206, 2097152, "bytes 2097159-4194310/5000000", 2097152, COMPLETED, WRONG},
        {"range ends elsewhere",      kSecondChunk, 206, 2097152, "bytes 2097152-4194302/5000000", 2097152, COMPLETED, WRONG},
        {"other unit",                kSecondChunk, 206, 2097152, "items 2097152-4194303/5000000", 2097152, COMPLETED, WRONG},
        {"trailing text",             kSecondChunk, 206, 2097152, "bytes 2097152-4194303/5000000x", 2097152, COMPLETED, WRONG},
        {"Content-Length one short",  kSecondChunk, 206, 2097151, nullptr,                         2097151, COMPLETED, WRONG},
        {"Content-Length one long",   kSecondChunk, 206, 2097153, nullptr,                         2097152, CUT,       WRONG},
        {"ended one short",           kSecondChunk, 206, NONE,    nullptr,                         2097151, COMPLETED, WRONG},
        {"one byte too many",         kSecondChunk, 206, NONE,    nullptr,                         2097153, CUT,       WRONG},
        {"cut off mid-body",          kSecondChunk, 206, 2097152, nullptr,                         1048576, CUT,       NO_REPLY},
        {"no answer",                 kSecondChunk, 0,   NONE,    nullptr,                         0,       CUT,       NO_REPLY},
    };
    // clang-format on
    for (const Case& c : cases) {
        ReplySeen seen;
        seen.status = c.status;
        seen.contentLength = c.contentLength;
        // The flag tells a header that wasn't sent from an empty one. An empty value matches no
        // range, so going by the text would turn the rows without Content-Range wrong.
        seen.hasContentRange = c.contentRange != nullptr;
        seen.contentRange = c.contentRange ? c.contentRange : "";
        ReplyVerdict verdict = JudgeReply(c.asked, seen, c.bodyBytes, c.completed);
        // Compares the words themselves, since equal string literals need not share an address.
        EXPECT_STREQ(Name(verdict), Name(c.verdict)) << "row " << c.row;
    }
}

TEST(RangeReply, HeadersAloneAreJudgedBeforeTheBodyHasArrived)
{
    // One record is changed step by step, so each verdict also depends on the fields set before
    // it.
    ReplySeen seen;
    seen.status = 206;
    seen.contentLength = 2097152;
    EXPECT_EQ(JudgeReplyHeaders(kSecondChunk, seen), RIGHT);
    seen.hasContentRange = true;
    // The first chunk's range: its 2097152 bytes agree with Content-Length, so the position is
    // what makes the reply wrong.
    seen.contentRange = "bytes 0-2097151/5000000";
    EXPECT_EQ(JudgeReplyHeaders(kSecondChunk, seen), WRONG);
    // The unsuitable Content-Range is still set, yet status 200 decides: a whole file is reported
    // as such and not as a wrong reply.
    seen.status = 200;
    EXPECT_EQ(JudgeReplyHeaders(kSecondChunk, seen), WHOLE_FILE);
}

TEST(RangeReply, ContentRangeNumbersAreReadWhole)
{
    // Ten bytes, 0 to 9. The total 18446744073709551626 is 2^64 + 10 and would wrap to the 10
    // asked for, so an overflowing number has to be refused. Leading zeros are allowed, but a
    // missing number or a trailing blank is not.
    const RangeAsked asked = {0, 9, 10};
    // clang-format off
    const struct { const char* value; bool matches; } cases[] = {
        {"bytes 0-9/10",                   true},
        {"bytes 0-9/*",                    true},
        {"bytes 0-9/10 ",                  false},
        {"bytes 0-9/",                     false},
        {"bytes 0-9",                      false},
        {"bytes -9/10",                    false},
        {"bytes 00-9/10",                  true},
        {"bytes 0-9/100000000000000000010", false},
        {"bytes 0-9/18446744073709551626", false},
        {"",                               false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ContentRangeMatches(asked, c.value), c.matches) << c.value;
}

}  // namespace
