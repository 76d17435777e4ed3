/*
 * Parses the text of a release statement, version 2 or 3, into a ReleaseStatement and accepts only
 * one spelling of each value. ParseReleaseStatement first walks the lines in their fixed order
 * with LineReader, noting where the signed part ends, and then converts the collected strings. No
 * signature is verified here. After a false result the statement may be partly filled and must not
 * be used. ChunkDigestMatches later compares a chunk's digest with those parsed from a version 3
 * statement.
 */
#include "release/ReleaseStatement.h"

#include <cstring>

#include "release/Base64.h"

namespace {

constexpr char kVersion2Line[] = "varnel-release 2";
constexpr char kVersion3Line[] = "varnel-release 3";
constexpr uint64_t kMaxChunkedPackageSize = 0xFFFFFFFFu;  // the chunk geometry's 32 bits
constexpr size_t kMaxSizeDigits = 19;  // below 2^63: no overflow possible

// Reads the statement line by line; each line must end with LF.
class LineReader {
public:
    // Only a reference is kept, so `text` must outlive the reader and must not be a temporary.
    explicit LineReader(const std::string& text) : m_text(text) {}

    // The next line's value after "<name> ", or false when the next line is
    // not of that name (the reader then stays where it was).
    bool Field(const char* name, std::string& value)
    {
        // The space belongs to the match, so "key" does not accept a line starting with "keys".
        const std::string prefix = std::string(name) + " ";
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string::npos || m_text.compare(m_pos, prefix.size(), prefix) != 0)
            return false;
        // A matched prefix holds no LF, so `end` lies at or after its end and the length cannot go
        // below 0. From "release 12" the value is "12"; with a CR before the LF it would be "12"
        // plus the CR, which the number parser refuses.
        value = m_text.substr(m_pos + prefix.size(), end - m_pos - prefix.size());
        m_pos = end + 1;
        return true;
    }
    // Comparing the LF as well keeps "varnel-release 30" from passing as "varnel-release 3". On a
    // mismatch the reader does not move, so another line can be tried.
    bool Line(const char* whole)
    {
        const std::string line = std::string(whole) + "\n";
        if (m_text.compare(m_pos, line.size(), line) != 0) return false;
        m_pos += line.size();
        return true;
    }
    size_t Position() const { return m_pos; }
    bool AtEnd() const { return m_pos == m_text.size(); }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is not the format
}

bool ParseSha256Hex(const std::string& text, uint8_t digest[32])
{
    if (text.size() != 64) return false;
    for (size_t i = 0; i < 32; ++i) {
        int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // Two digits make a byte, the high one first: "1f" gives 1 * 16 + 15 = 31.
        digest[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool ParseByteCount(const std::string& text, uint64_t& count)
{
    // Each number has one spelling: "0" passes, while "007" and an empty text do not. Nineteen
    // nines still fit in 64 unsigned bits, so the sum below cannot wrap.
    if (text.empty() || text.size() > kMaxSizeDigits || (text[0] == '0' && text.size() > 1))
        return false;
    count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// A release number: a byte count that is not 0.
bool ParseReleaseNumber(const std::string& text, uint64_t& number)
{
    return ParseByteCount(text, number) && number != 0;
}

bool ParseSignature(const std::string& text, uint8_t signature[64])
{
    std::vector<uint8_t> bytes;
    if (!DecodeBase64(text, bytes) || bytes.size() != 64) return false;
    for (size_t i = 0; i < 64; ++i) signature[i] = bytes[i];
    return true;
}

// Version 3's chunk lines: exactly as many as a package of the size field's
// bytes has chunks. Reads at most one line more than that.
bool ReadChunkDigests(LineReader& reader, const std::string& sizeField,
                      std::vector<Sha256Digest>& digests)
{
    uint64_t size = 0;
    // The upper limit must be checked before the cast below, which would otherwise cut the size
    // down and give a wrong chunk count.
    if (!ParseByteCount(sizeField, size) || size > kMaxChunkedPackageSize) return false;
    const uint32_t count = ChunkCount(static_cast<uint32_t>(size));
    std::string hex;
    // `digests` must come in empty, as its size is the line count. With 2 chunks expected, a third
    // line is still read and then fails the comparison below; the limit also stops a long text
    // from growing the list further.
    while (digests.size() <= count && reader.Field("chunk-sha256", hex)) {
        digests.emplace_back();
        if (!ParseSha256Hex(hex, digests.back().data())) return false;
    }
    return digests.size() == count;
}

// Digits at `at` of `text`, exactly `count` of them, as a number.
bool Digits(const std::string& text, size_t at, size_t count, int& value)
{
    // Does not check the length of `text`; ParseUtcTime has done so before. Its fields have at
    // most 4 digits, so the int cannot overflow.
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// `month` must be 1 to 12, since it indexes the table. 2000 and 2024 are leap years, 2100 is not.
int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day)
{
    // January and February count as months of the year before, so years start in March and a leap
    // day comes last, where it shifts no other month.
    year -= month <= 2;
    const int64_t era = year / 400;
    const int64_t yearOfEra = year - era * 400;
    // Days since 1 March: March starts at 0, April at (153 + 2) / 5 = 31, May at (306 + 2) / 5 =
    // 61.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days. For 1970-01-01 the year becomes 1969, so era 4, year 369
    // of it and day 306: 4 * 146097 + 135080 = 719468, and the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

bool ParseUtcTime(const std::string& text, int64_t& seconds)
{
    // The length is tested first, so the fixed positions here and in Digits lie inside the text.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return false;
    int year, month, day, hour, minute, second;
    if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
        !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
        return false;
    // Before 1970 no statement was ever signed; the day count below needs year >= 1.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    // "1970-01-02T00:00:01Z" gives 1 * 86400 + 1 = 86401. `seconds` is written only on success.
    seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

bool IsKeyId(const std::string& text)
{
    if (text.empty() || text.size() > kMaxKeyIdLength) return false;
    for (char c : text)
        if (c <= ' ' || c > '~') return false;
    return true;
}

bool ParseReleaseStatement(const std::string& text, ReleaseStatement& statement)
{
    LineReader reader(text);
    std::string release, manifest, size, package, expires, key, signature;
    statement.version = reader.Line(kVersion3Line) ? 3 : reader.Line(kVersion2Line) ? 2 : 0;
    // A reused statement would otherwise bring old digests into the count in ReadChunkDigests.
    statement.chunkSha256.clear();
    if (statement.version == 0 || !reader.Field("release", release) ||
        !reader.Field("manifest-sha256", manifest) ||
        !reader.Field("package-size", size) || !reader.Field("package-sha256", package))
        return false;
    // Optional: when the line is absent the reader stays put and the next field is tried there. An
    // "expires" line anywhere else fails as an unexpected line.
    statement.hasExpiry = reader.Field("expires", expires);
    if (statement.version == 3 && !ReadChunkDigests(reader, size, statement.chunkSha256))
        return false;
    if (!reader.Field("key", key)) return false;
    // Taken right after the key line's LF, so the length runs from the version line through the
    // key line and leaves out the signature line.
    statement.signedLength = reader.Position();
    // Nothing may follow the signature line, as such text would lie outside the signed length.
    if (!reader.Field("signature", signature) || !reader.AtEnd()) return false;
    statement.keyId = key;
    return ParseReleaseNumber(release, statement.release) &&
           ParseSha256Hex(manifest, statement.manifestSha256) &&
           ParseByteCount(size, statement.packageSize) &&
           ParseSha256Hex(package, statement.packageSha256) &&
           (!statement.hasExpiry || ParseUtcTime(expires, statement.expiresUtc)) && IsKeyId(key) &&
           ParseSignature(signature, statement.signature);
}

bool ChunkDigestMatches(const ReleaseStatement& statement, uint32_t index,
                        const uint8_t digest[32])
{
    // The version and index tests come first, so a version 2 statement or an index past the last
    // chunk answers false without reading a digest.
    return statement.version == 3 && index < statement.chunkSha256.size() &&
           std::memcmp(statement.chunkSha256[index].data(), digest, 32) == 0;
}
