// Strict base64 (RFC 4648, standard alphabet, "=" padding). No window
// headers: it also builds natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decodes `text` in canonical form only: a length that is a multiple of 4,
// padding only at the end, unused bits zero. False for anything else.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& bytes);
