/*
 * One template does the splitting for narrow and wide texts, so both follow the same rules; the
 * public functions only supply the types and the slash.
 */
#include "encoding/SplitString.h"

namespace {

template <typename Text>
std::vector<Text> Split(const Text& text, const Text& separators, size_t limit)
{
    std::vector<Text> pieces;
    size_t pos = 0;
    size_t cuts = 0;
    size_t next;
    do {
        next = text.find_first_of(separators, pos);
        if (next == pos) {
            pos = next + 1;
        } else if (next == Text::npos || (limit != 0 && cuts == limit)) {
            // The rest is taken as it stands, separators included: "a/b/c" with limit 1 gives "a"
            // and "b/c".
            pieces.push_back(text.substr(pos));
            break;
        } else {
            pieces.push_back(text.substr(pos, next - pos));
            pos = next + 1;
        }
        pos = text.find_first_not_of(separators, pos);
        ++cuts;
    } while (next != Text::npos && pos != Text::npos);
    return pieces;
}

template <typename Text>
std::vector<Text> FolderPieces(const Text& folder, const Text& slash)
{
    // Twelve names give eleven pieces, the last being "k/l" for a to l. IsPlainFolder refuses such
    // a folder, because a plain name cannot contain "/".
    std::vector<Text> pieces = Split(folder, slash, 10);
    // Split gives one empty piece for an empty folder; a folder of slashes alone already gives
    // none.
    if (pieces.size() == 1 && pieces[0].empty()) pieces.clear();
    return pieces;
}

}  // namespace

std::vector<std::string> SplitString(const std::string& text, const std::string& separators,
                                     size_t limit)
{
    return Split(text, separators, limit);
}

std::vector<std::string> RemoteFolderPieces(const std::string& folder)
{
    return FolderPieces(folder, std::string("/"));
}

std::vector<std::wstring> RemoteFolderPieces(const std::wstring& folder)
{
    return FolderPieces(folder, std::wstring(L"/"));
}
