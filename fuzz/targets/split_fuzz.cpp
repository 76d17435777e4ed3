// SplitString on any text, separator set and limit (the manifest's fields,
// the remote folder's pieces and the zip entry names all come through it).
// Input: limit byte, separator count byte, the separators, then the text.
// The pieces must be the text's runs between separators, in order, none
// empty and none holding a separator, at most limit + 1 of them; uncut, they
// are the whole text without its separators. A leading run of separators
// takes one of the limit's cuts (the routine counts every step), so such a
// text gives at most `limit` pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "encoding/SplitString.h"

namespace {

constexpr size_t kLimitRange = 13;  // 0 (no limit) to 12 cuts
constexpr size_t kMaxSeparators = 4;

std::string WithoutSeparators(const std::string& text, const std::string& separators)
{
    std::string rest;
    for (char c : text)
        if (separators.find(c) == std::string::npos) rest += c;
    return rest;
}

void CheckPieces(const std::string& text, const std::string& separators, size_t limit,
                 const std::vector<std::string>& pieces)
{
    if (text.empty()) {
        FUZZ_CHECK(pieces.size() == 1 && pieces[0].empty());
        return;
    }
    size_t leading = separators.find(text[0]) != std::string::npos ? 1 : 0;
    bool cut = limit != 0 && pieces.size() + leading == limit + 1;
    FUZZ_CHECK(limit == 0 || pieces.size() + leading <= limit + 1);
    size_t pos = 0;
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        bool last = i + 1 == pieces.size();
        FUZZ_CHECK(!piece.empty());
        if (!(last && cut)) FUZZ_CHECK(piece.find_first_of(separators) == std::string::npos);
        // Only separators lie between two pieces.
        size_t at = text.find(piece, pos);
        FUZZ_CHECK(at != std::string::npos);
        FUZZ_CHECK(text.find_first_not_of(separators, pos) == at);
        pos = at + piece.size();
        if (!last) FUZZ_CHECK(separators.find(text[pos]) != std::string::npos);
        joined += piece;
    }
    if (cut) {
        FUZZ_CHECK(pos == text.size());  // the rest is the last piece, whole
    } else {
        FUZZ_CHECK(joined == WithoutSeparators(text, separators));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    size_t limit = data[0] % kLimitRange;
    size_t count = 1 + data[1] % kMaxSeparators;
    if (size < 2 + count) return 0;
    std::string separators(reinterpret_cast<const char*>(data + 2), count);
    std::string text(reinterpret_cast<const char*>(data + 2 + count), size - 2 - count);
    CheckPieces(text, separators, limit, SplitString(text, separators, limit));
    if (separators == "/") {
        // The folder's pieces: none empty; past ten cuts the rest stays whole.
        std::vector<std::string> pieces = RemoteFolderPieces(text);
        for (size_t i = 0; i < pieces.size(); ++i) {
            FUZZ_CHECK(!pieces[i].empty());
            if (i + 1 < pieces.size()) FUZZ_CHECK(pieces[i].find('/') == std::string::npos);
        }
    }
    return 0;
}
