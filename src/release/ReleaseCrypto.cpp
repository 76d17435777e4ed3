/*
 * Wraps CNG for SHA-256 hashing and ECDSA P-256 verification. VerifyReleaseSignature hashes the
 * data through Sha256Of, imports the public point, then checks the signature against the digest. A
 * failure at any step ends as false, and the destructors release whatever handles were opened.
 */
#include "release/ReleaseCrypto.h"

#include <cstring>

namespace {

constexpr size_t kCoordinate = 32;  // bytes of X, of Y, of r and of s

// Negative NTSTATUS values are warnings and errors; success and informational codes are not
// negative.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// A key imported into CNG, destroyed with its provider.
class EcdsaPublicKey {
public:
    explicit EcdsaPublicKey(const uint8_t point[65])
    {
        if (!Succeeded(BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_ECDSA_P256_ALGORITHM,
                                                   nullptr, 0))) {
            // A null handle tells the destructor there is nothing to close, and m_key, still null,
            // tells the caller that the import failed.
            m_algorithm = nullptr;
            return;
        }
        // The blob: its header, then X and Y (the point without its 0x04).
        uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinate];
        BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinate};
        std::memcpy(blob, &header, sizeof header);
        // point + 1 skips the format byte, so 64 of the 65 bytes are copied.
        std::memcpy(blob + sizeof header, point + 1, 2 * kCoordinate);
        if (!Succeeded(BCryptImportKeyPair(m_algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &m_key,
                                           blob, sizeof blob, 0)))
            m_key = nullptr;
    }
    ~EcdsaPublicKey()
    {
        // The key goes before the provider it was imported into.
        if (m_key) BCryptDestroyKey(m_key);
        if (m_algorithm) BCryptCloseAlgorithmProvider(m_algorithm, 0);
    }
    EcdsaPublicKey(const EcdsaPublicKey&) = delete;
    EcdsaPublicKey& operator=(const EcdsaPublicKey&) = delete;

    BCRYPT_KEY_HANDLE Get() const { return m_key; }

private:
    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_KEY_HANDLE m_key = nullptr;
};

}  // namespace

Sha256Hash::Sha256Hash()
{
    // m_failed latches the first error: Update then does nothing and Final returns false, so
    // callers need to test only Final.
    m_failed =
        !Succeeded(BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    if (m_failed) {
        m_algorithm = nullptr;
        return;
    }
    m_failed = !Succeeded(BCryptCreateHash(m_algorithm, &m_hash, nullptr, 0, nullptr, 0, 0));
    if (m_failed) m_hash = nullptr;
}

Sha256Hash::~Sha256Hash()
{
    if (m_hash) BCryptDestroyHash(m_hash);
    if (m_algorithm) BCryptCloseAlgorithmProvider(m_algorithm, 0);
}

void Sha256Hash::Update(const void* data, size_t length)
{
    // BCryptHashData takes a ULONG count: a larger buffer goes in pieces.
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (!m_failed && length > 0) {
        // 0x50000000 bytes go in as 0x40000000 and then 0x10000000.
        ULONG piece = length > 0x40000000 ? 0x40000000 : static_cast<ULONG>(length);
        m_failed = !Succeeded(BCryptHashData(m_hash, const_cast<PUCHAR>(bytes), piece, 0));
        bytes += piece;
        length -= piece;
    }
}

// Call it once, after the last Update: finishing ends the hash object's use. On false the digest
// must not be used.
bool Sha256Hash::Final(uint8_t digest[32])
{
    return !m_failed && Succeeded(BCryptFinishHash(m_hash, digest, 32, 0));
}

bool Sha256Of(const void* data, size_t length, uint8_t digest[32])
{
    Sha256Hash hash;
    hash.Update(data, length);
    return hash.Final(digest);
}

bool VerifyReleaseSignature(const uint8_t point[65], const uint8_t* data, size_t length,
                            const uint8_t signature[64])
{
    uint8_t digest[32];
    if (!Sha256Of(data, length, digest)) return false;
    EcdsaPublicKey key(point);
    if (!key.Get()) return false;
    // ECDSA takes no padding information, hence the null and the zero flags. The signature is
    // passed as 64 bytes, r then s; the cast only meets the API's non-const parameter.
    return Succeeded(BCryptVerifySignature(key.Get(), nullptr, digest, sizeof digest,
                                           const_cast<PUCHAR>(signature), 2 * kCoordinate, 0));
}
