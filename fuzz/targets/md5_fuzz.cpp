// The package check's MD5 against OpenSSL's on any bytes, fed whole and in
// pieces of an input-chosen length (the check feeds 64 KiB reads; blocks
// straddle the pieces). The hex text is 32 lowercase digits.
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "app/Md5.h"

namespace {

void OpenSslMd5(const uint8_t* data, size_t size, uint8_t digest[16])
{
    unsigned int length = 0;
    FUZZ_CHECK(EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) == 1);
    FUZZ_CHECK(length == 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    size_t step = 1 + data[0] % 130;  // below, at and across the 64-byte block
    const uint8_t* message = data + 1;
    size_t length = size - 1;

    uint8_t whole[16];
    Md5 once;
    once.Update(message, length);
    once.Final(whole);

    uint8_t pieces[16];
    Md5 fed;
    for (size_t at = 0; at < length; at += step)
        fed.Update(message + at, length - at < step ? length - at : step);
    fed.Final(pieces);

    uint8_t reference[16];
    OpenSslMd5(message, length, reference);
    FUZZ_CHECK(std::memcmp(whole, reference, 16) == 0);
    FUZZ_CHECK(std::memcmp(pieces, reference, 16) == 0);
    std::string hex = Md5ToHex(whole);
    FUZZ_CHECK(hex.size() == 32 && hex.find_first_not_of("0123456789abcdef") == std::string::npos);
    return 0;
}
