/*
 * Cuts a text into pieces in one forward scan, and a remote folder into its names through the same
 * function.
 */
#include "download/SplitString.h"

std::vector<std::string> SplitString(const std::string& text, const std::string& separators,
                                     size_t limit)
{
    std::vector<std::string> pieces;
    size_t pos = 0;
    size_t cuts = 0;
    size_t next;
    do {
        next = text.find_first_of(separators, pos);
        // Only the first pass can find a separator at pos, since line-end skipping leaves pos on a
        // piece's first character; a leading run still counts as one cut.
        if (next == pos) {
            pos = next + 1;
        } else if (next == std::string::npos || (limit != 0 && cuts == limit)) {
            pieces.push_back(text.substr(pos));
            break;
        } else {
            pieces.push_back(text.substr(pos, next - pos));
            pos = next + 1;
        }
        // "a/" gives only "a": nothing but separators is left, pos becomes npos and the loop ends.
        pos = text.find_first_not_of(separators, pos);
        ++cuts;
    } while (next != std::string::npos && pos != std::string::npos);
    return pieces;
}

std::vector<std::string> RemoteFolderPieces(const std::string& folder)
{
    std::vector<std::string> pieces = SplitString(folder, "/", 10);
    if (pieces.size() == 1 && pieces[0].empty()) pieces.clear();
    return pieces;
}
