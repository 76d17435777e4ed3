// Splitting a text at any character of a separator set. No window headers:
// it also builds natively.
#pragma once

#include <string>
#include <vector>

// Leading separators and runs of separators produce no empty piece. With a
// limit other than 0, after `limit` cuts the rest of the text is one last
// piece (so at most limit + 1 pieces). An empty text gives one empty piece.
std::vector<std::string> SplitString(const std::string& text, const std::string& separators,
                                     size_t limit);

// The pieces of a remote folder ("/"-separated, as the manifest gives it) that
// the download address is built from: SplitString with limit 10, without the
// empty piece of an empty folder.
std::vector<std::string> RemoteFolderPieces(const std::string& folder);
std::vector<std::wstring> RemoteFolderPieces(const std::wstring& folder);
