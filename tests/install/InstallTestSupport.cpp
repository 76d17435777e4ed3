#include "InstallTestSupport.h"

#include <algorithm>
#include <sstream>

#include "TestFiles.h"

CapturedLog::CapturedLog(const std::string& file)
    : m_file(file), m_writer(new LogWriter(file, LOG_NORMAL, false, true))
{
}

std::vector<std::string> CapturedLog::Lines() const
{
    std::vector<std::string> lines;
    std::istringstream text(ReadWholeFile(m_file));
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.size() > 9 ? line.substr(9) : line);  // after "hh:mm:ss "
    }
    return lines;
}

std::string CapturedLog::Text() const
{
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
}

CurrentDirectory::CurrentDirectory(const std::string& folder)
{
    GetCurrentDirectoryA(MAX_PATH, m_before);
    SetCurrentDirectoryA(folder.c_str());
}

CurrentDirectory::~CurrentDirectory() { SetCurrentDirectoryA(m_before); }

namespace {

void ListInto(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    WIN32_FIND_DATAA item;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &item);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = item.cFileName;
        if (name == "." || name == "..") continue;
        if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(prefix + name + "\\");
            ListInto(folder + "\\" + name, prefix + name + "\\", out);
        } else {
            out.push_back(prefix + name);
        }
    } while (FindNextFileA(search, &item));
    FindClose(search);
}

}  // namespace

std::string ListTree(const std::string& folder)
{
    std::vector<std::string> items;
    ListInto(folder, "", items);
    std::sort(items.begin(), items.end());
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : " ") + item;
    return joined;
}
