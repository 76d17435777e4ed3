// The zip walk over any bytes as the package archive, with a sink that keeps
// files in memory. Every file the walk begins lies inside the destination
// (its levels resolved the way Windows resolves them), no name is begun
// twice (letter case folded), every level of a name begun is a plain
// Windows name (no trailing dot or blank, no device, control character or
// wildcard), no entry gets more bytes than its declared
// size and a whole entry gets exactly that, the sizes offered for room are
// asked once before any file, and the sink's calls come in their order.
// The copy buffer's size and the sink's stop come from the input's length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <zzip/fetch.h>
#include <zzip/fseeko.h>

#include "FuzzCheck.h"
#include "install/ZipWalk.h"

namespace {

std::wstring Folded(std::wstring name)
{
    for (wchar_t& c : name)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return name;
}

bool IsDevice(std::wstring stem)
{
    stem = Folded(stem.substr(0, stem.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"})
        if (stem == device) return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"com") == 0 || stem.compare(0, 3, L"lpt") == 0) &&
           stem[3] >= L'0' && stem[3] <= L'9';
}

// Every level between "/" is a name Windows keeps as it is, for a file.
bool LevelsArePlain(const std::wstring& name)
{
    std::wstring level;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != L'/') {
            wchar_t c = name[i];
            if (c < 0x20 || c == 0x7F || std::wstring(L"\\:*?\"<>|").find(c) != std::wstring::npos)
                return false;
            level += c;
            continue;
        }
        if (!level.empty() && (level.back() == L'.' || level.back() == L' ' || IsDevice(level)))
            return false;
        level.clear();
    }
    return true;
}

// Whether Windows would place the name below the destination: no root, no
// drive or stream colon, and ".." levels (also "..." and ". .", which Windows
// trims to "..") never climb above it. Counts depth the way path resolution
// does (pessimistically: any piece of dots and blanks with two dots climbs),
// apart from the walk's own check.
bool ResolvesInside(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/' || name[0] == L'\\' || name.find(L':') != std::wstring::npos)
        return false;
    int depth = 0;
    std::wstring piece;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != L'/' && name[i] != L'\\') {
            piece += name[i];
            continue;
        }
        bool dotsOnly = !piece.empty() && piece.find_first_not_of(L". ") == std::wstring::npos;
        size_t dots = std::count(piece.begin(), piece.end(), L'.');
        if (dotsOnly && dots >= 2) --depth;
        if (!dotsOnly && !piece.empty()) ++depth;
        if (depth < 0) return false;
        piece.clear();
    }
    return true;
}

// The declared unpacked size of each name, first of a folded name first, read
// from the central directory apart from the walk (names decoded as the walk
// decodes them).
std::map<std::wstring, unsigned long long> DeclaredSizes(const uint8_t* data, size_t size)
{
    std::map<std::wstring, unsigned long long> sizes;
    FILE* archive = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (archive == nullptr) return sizes;
    for (ZZIP_ENTRY* entry = zzip_entry_findfirst(archive); entry != nullptr;
         entry = zzip_entry_findnext(entry)) {
        char* raw = zzip_entry_strdup_name(entry);
        std::string stored = raw != nullptr ? raw : "";
        std::free(raw);
        auto* record = reinterpret_cast<zzip_disk_entry*>(entry);
        std::wstring name;
        if (!DecodeEntryName(stored, zzip_disk_entry_get_flags(record), name)) continue;
        unsigned long long unpacked = zzip_disk_entry_get_usize(record);
        // Entries that make nothing (folders, empty stored files) claim no name.
        if (unpacked != 0 || zzip_disk_entry_get_csize(record) != 0)
            sizes.emplace(Folded(name), unpacked);
    }
    std::fclose(archive);
    return sizes;
}

class MemorySink : public ExtractionSink {
public:
    MemorySink(std::map<std::wstring, unsigned long long> declared, size_t stopAfter)
        : m_declared(std::move(declared)), m_stopAfter(stopAfter)
    {}

    bool HasRoomFor(unsigned long long bytes) override
    {
        FUZZ_CHECK(!m_roomAsked && m_begun.empty());
        m_roomAsked = true;
        m_room = bytes;
        return true;
    }
    bool KeepGoing() override { return ++m_keepGoingCalls != m_stopAfter; }
    bool BeginFile(const std::wstring& name) override
    {
        FUZZ_CHECK(m_roomAsked && !m_open);
        FUZZ_CHECK(ResolvesInside(name));
        FUZZ_CHECK(LevelsArePlain(name));
        FUZZ_CHECK(m_begun.insert(Folded(name)).second);
        auto declared = m_declared.find(Folded(name));
        FUZZ_CHECK(declared != m_declared.end());
        m_limit = declared->second;
        m_open = true;
        m_written = 0;
        return true;
    }
    bool Write(const char* data, size_t size) override
    {
        FUZZ_CHECK(m_open && data != nullptr && size > 0);
        m_written += size;
        m_total += size;
        FUZZ_CHECK(m_written <= m_limit);
        FUZZ_CHECK(m_total <= m_room);
        return true;
    }
    bool EndFile(bool whole) override
    {
        FUZZ_CHECK(m_open);
        if (whole) FUZZ_CHECK(m_written == m_limit);
        m_open = false;
        return true;
    }
    bool Open() const { return m_open; }

private:
    std::map<std::wstring, unsigned long long> m_declared;
    std::set<std::wstring> m_begun;
    size_t m_stopAfter;
    size_t m_keepGoingCalls = 0;
    bool m_roomAsked = false;
    bool m_open = false;
    unsigned long long m_room = 0;
    unsigned long long m_limit = 0;
    unsigned long long m_written = 0;
    unsigned long long m_total = 0;
};

}  // namespace

// zziplib 0.13.80's zzip_entry_findfirst frees the entry but not its name
// buffer when the first record's name or extras cannot be read whole (a cut
// central directory): a leak of at most 64 KiB per archive opened, inside the
// library, which the walk cannot reach. Every other leak still counts.
extern "C" const char* __lsan_default_suppressions() { return "leak:zzip_entry_findfirst\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t bufferSize = 1 + size % 4099;               // across and within entries
    size_t stopAfter = size % 5 == 0 ? size % 23 : 0;  // 0: never stops
    MemorySink sink(DeclaredSizes(data, size), stopAfter);
    std::vector<char> buffer(bufferSize);
    FILE* archive = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (archive == nullptr) return 0;
    WalkOutcome outcome = WalkArchive(archive, sink, buffer.data(), buffer.size());
    std::fclose(archive);
    FUZZ_CHECK(!sink.Open());
    if (outcome == WalkOutcome::Stopped) FUZZ_CHECK(stopAfter != 0);
    return 0;
}
