/*
 * Judges a range reply in two stages, with no state kept between calls. JudgeReplyHeaders weighs
 * status, length and Content-Range against the range asked for; JudgeReply runs it again once the
 * reply has ended and then weighs the body's size. The Content-Range parser moves one position
 * through the text, each helper continuing where the last one stopped.
 */
#include "download/RangeReply.h"

namespace {

constexpr long kPartialContent = 206;
constexpr long kOk = 200;

// Stops after 19 digits, since 9999999999999999999 still fits in 64 bits; a 20th digit, like no
// digit at all, makes it fail.
bool ReadNumber(const std::string& text, size_t& at, uint64_t& number)
{
    size_t start = at;
    number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 19)
        number = number * 10 + static_cast<uint64_t>(text[at++] - '0');
    return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

bool Expect(const std::string& text, size_t& at, char ch)
{
    if (at >= text.size() || text[at] != ch) return false;
    ++at;
    return true;
}

}  // namespace

bool ContentRangeMatches(const RangeAsked& asked, const std::string& value)
{
    const std::string unit = "bytes ";
    if (value.compare(0, unit.size(), unit) != 0) return false;
    size_t at = unit.size();
    uint64_t first = 0, last = 0, total = 0;
    if (!ReadNumber(value, at, first) || !Expect(value, at, '-') || !ReadNumber(value, at, last) ||
        !Expect(value, at, '/'))
        return false;
    if (first != asked.first || last != asked.last) return false;
    if (value.compare(at, std::string::npos, "*") == 0) return true;
    // The number must end the text: for bytes 0 to 499 of 1000, "bytes 0-499/1000" passes and
    // "bytes 0-499/1000x" does not.
    return ReadNumber(value, at, total) && at == value.size() && total == asked.total;
}

ReplyVerdict JudgeReplyHeaders(const RangeAsked& asked, const ReplySeen& seen)
{
    if (seen.status == 0) return ReplyVerdict::NoReply;
    // A 200 carries the whole file: the range asked for only when that is
    // the whole file.
    if (seen.status == kOk && !asked.IsWholeFile()) return ReplyVerdict::WholeFile;
    if (seen.status != kPartialContent && seen.status != kOk) return ReplyVerdict::Wrong;
    // The sign is tested first because -1 (not sent) would become a huge length in the cast.
    if (seen.contentLength >= 0 && static_cast<uint64_t>(seen.contentLength) != asked.Length())
        return ReplyVerdict::Wrong;
    if (seen.status == kPartialContent && seen.hasContentRange &&
        !ContentRangeMatches(asked, seen.contentRange))
        return ReplyVerdict::Wrong;
    return ReplyVerdict::Right;
}

ReplyVerdict JudgeReply(const RangeAsked& asked, const ReplySeen& seen, uint64_t bodyBytes,
                        bool completed)
{
    ReplyVerdict verdict = JudgeReplyHeaders(asked, seen);
    if (verdict != ReplyVerdict::Right || bodyBytes == asked.Length()) return verdict;
    // With 100 bytes asked for, 101 received are Wrong; 60 are Wrong when the transfer completed
    // and NoReply when it was cut off.
    return bodyBytes > asked.Length() || completed ? ReplyVerdict::Wrong : ReplyVerdict::NoReply;
}
