// A pre-sized output file and its mapping, as the download makes them, for
// the tests of what follows the chunks as they land.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "TestFiles.h"
#include "download/ChunkFlagTable.h"
#include "platform/Handle.h"

// A pre-sized file and its mapping, as the download makes them; chunks are
// written through views of it as a unit writes them.
class OutputImage {
public:
    OutputImage(const ScratchDir& dir, const std::string& bytes) : m_bytes(bytes)
    {
        std::string path = dir.File("client.zip.tmp");
        m_file.Attach(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        SetFilePointerEx(m_file, end, nullptr, FILE_BEGIN);
        SetEndOfFile(m_file);
        // An empty file cannot be mapped: the hasher of an empty package reads nothing.
        if (!bytes.empty())
            m_mapping.Attach(CreateFileMappingA(m_file, nullptr, PAGE_READWRITE, 0,
                                                static_cast<DWORD>(bytes.size()), nullptr));
    }
    HANDLE File() const { return m_file; }
    HANDLE Mapping() const { return m_mapping; }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    bool Write(uint32_t index)
    {
        uint32_t length = ChunkLength(Size(), index);
        void* view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, ChunkOffset(index), length);
        if (!view) return false;
        std::memcpy(view, m_bytes.data() + ChunkOffset(index), length);
        return UnmapViewOfFile(view) != 0;
    }

private:
    std::string m_bytes;
    CFileHandle m_file;
    CHandle m_mapping;
};
