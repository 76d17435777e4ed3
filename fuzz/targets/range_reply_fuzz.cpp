// The judge of a reply to a range request, over any headers a server may
// send. Input: the package size and a chunk of it (4 + 4 + 4 bytes,
// little-endian, folded into a range inside a package of at most 4 GiB - 1
// as the manifest allows), the status (2 bytes), the Content-Length (8
// bytes, negative: not sent), the body length (4 bytes), a flag byte (bit 0:
// a Content-Range header was sent, bit 1: the transfer completed), then the
// Content-Range's text. A reply judged right announces exactly the range
// asked for, in its numbers read apart from the judge; a whole reply judged
// right carries exactly its length; the judge's own "bytes first-last/total"
// text of the range always matches.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "download/RangeReply.h"

namespace {

template <class T>
T Take(const uint8_t*& data, size_t& size)
{
    T value{};
    size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

RangeAsked FoldedRange(uint32_t total, uint32_t first, uint32_t length)
{
    uint64_t packageSize = total == 0 ? 1 : total;
    uint64_t start = first % packageSize;
    uint64_t count = 1 + length % (packageSize - start);
    return RangeAsked{start, start + count - 1, packageSize};
}

// The digits of `piece` without leading zeros ("0" for zeros only); empty
// when the piece is empty or holds anything else.
std::string Number(const std::string& piece)
{
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos) return "";
    size_t nonZero = piece.find_first_not_of('0');
    return nonZero == std::string::npos ? "0" : piece.substr(nonZero);
}

// "bytes F-L/T" or "bytes F-L/*", leading zeros allowed and nothing else:
// the numbers the judge must have seen.
bool AnnouncesExactly(const RangeAsked& asked, const std::string& value)
{
    if (value.compare(0, 6, "bytes ") != 0) return false;
    size_t dash = value.find('-', 6);
    size_t slash = value.find('/', 6);
    if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
    std::string total = value.substr(slash + 1);
    return Number(value.substr(6, dash - 6)) == std::to_string(asked.first) &&
           Number(value.substr(dash + 1, slash - dash - 1)) == std::to_string(asked.last) &&
           (total == "*" || Number(total) == std::to_string(asked.total));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t total = Take<uint32_t>(data, size);
    uint32_t first = Take<uint32_t>(data, size);
    uint32_t length = Take<uint32_t>(data, size);
    RangeAsked asked = FoldedRange(total, first, length);
    ReplySeen seen;
    seen.status = Take<uint16_t>(data, size);
    seen.contentLength = Take<int64_t>(data, size);
    if (seen.contentLength < 0) seen.contentLength = -1;
    uint64_t bodyBytes = Take<uint32_t>(data, size);
    uint8_t flags = Take<uint8_t>(data, size);
    seen.hasContentRange = (flags & 1) != 0;
    seen.contentRange.assign(reinterpret_cast<const char*>(data), size);
    bool completed = (flags & 2) != 0;

    std::string own = "bytes " + std::to_string(asked.first) + "-" + std::to_string(asked.last) +
                      "/" + std::to_string(asked.total);
    FUZZ_CHECK(ContentRangeMatches(asked, own));
    FUZZ_CHECK(ContentRangeMatches(asked, own.substr(0, own.rfind('/') + 1) + "*"));

    bool matches = ContentRangeMatches(asked, seen.contentRange);
    if (matches) FUZZ_CHECK(AnnouncesExactly(asked, seen.contentRange));

    ReplyVerdict headers = JudgeReplyHeaders(asked, seen);
    FUZZ_CHECK((headers == ReplyVerdict::NoReply) == (seen.status == 0));
    if (headers == ReplyVerdict::Right) {
        FUZZ_CHECK(seen.status == 206 || (seen.status == 200 && asked.IsWholeFile()));
        FUZZ_CHECK(seen.contentLength == -1 ||
                   static_cast<uint64_t>(seen.contentLength) == asked.Length());
        if (seen.status == 206 && seen.hasContentRange) FUZZ_CHECK(matches);
    }
    ReplyVerdict whole = JudgeReply(asked, seen, bodyBytes, completed);
    if (whole == ReplyVerdict::Right) FUZZ_CHECK(headers == ReplyVerdict::Right && bodyBytes == asked.Length());
    if (headers != ReplyVerdict::Right) FUZZ_CHECK(whole == headers);
    return 0;
}
