// Whether a reply to a chunk's range request is the one asked for: the
// status, the length and the Content-Range of a reply are judged apart from
// the transfer (no Windows or libcurl here), so the rules can be tested on
// their own.
#pragma once

#include <cstdint>
#include <string>

// The range a unit asked for: bytes first..last (inclusive) of a package of
// `total` bytes.
struct RangeAsked {
    uint64_t first;
    uint64_t last;
    uint64_t total;

    uint64_t Length() const { return last - first + 1; }
    bool IsWholeFile() const { return first == 0 && Length() == total; }
};

// What has arrived of a reply so far. status 0: no reply (no connection, or
// nothing before the end); contentLength -1: not sent; hasContentRange false:
// not sent.
struct ReplySeen {
    long status = 0;
    int64_t contentLength = -1;
    bool hasContentRange = false;
    std::string contentRange;
};

enum class ReplyVerdict {
    Right,      // the headers announce exactly the range asked for
    WholeFile,  // 200 with the whole file where a range was needed
    Wrong,      // another status (416 too), length or Content-Range
    NoReply,    // nothing to judge: the server did not answer, or was cut off
};

// Judges a reply's headers, as soon as its body has begun.
ReplyVerdict JudgeReplyHeaders(const RangeAsked& asked, const ReplySeen& seen);
// Judges a reply that has ended with `bodyBytes` received: right headers and
// exactly the length asked for. A body cut short by the connection
// (`completed` false) is no reply to judge; one the server ended short, or
// any longer one, is wrong.
ReplyVerdict JudgeReply(const RangeAsked& asked, const ReplySeen& seen, uint64_t bodyBytes,
                        bool completed);
// True when `value` reads "bytes first-last/total" for the range asked
// ("*" allowed for the total, which the server may not know).
bool ContentRangeMatches(const RangeAsked& asked, const std::string& value);
