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
