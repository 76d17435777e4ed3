/*
 * Runs mbwatch.exe as a child process and learns from its log which boxes it saw. The constructor
 * passes the answers and the log's name on the command line; after that the log is the only way
 * back. Boxes() reads the whole file anew on each call, and WaitForBoxes() polls it.
 */
#include "BoxWatcher.h"

#include <sstream>

#include "TestFiles.h"
#include "WaitUntil.h"

namespace {

std::wstring WideFromAnsi(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
    // The length of -1 made the count include the terminating null, which is dropped here.
    out.resize(n > 0 ? n - 1 : 0);
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out;
}

}  // namespace

BoxWatcher::BoxWatcher(const std::string& answer,
                       const std::vector<std::pair<std::string, std::string>>& rules)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    m_logFile = std::string(temp) + "mbwatch-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount()) + ".log";
    DeleteFileA(m_logFile.c_str());
    std::wstring command = L"\"" + WideFromAnsi(ExeFolder()) + L"\\mbwatch.exe\" --log \"" +
                           WideFromAnsi(m_logFile) + L"\" --answer " + WideFromAnsi(answer) + L" --timeout 600";
    for (const auto& rule : rules)
        command += L" --rule \"" + WideFromAnsi(rule.first) + L"=" + WideFromAnsi(rule.second) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, hence the mutable buffer. If it fails,
    // m_process stays empty and Started() returns false.
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
        CHandle thread(info.hThread);
        m_process.Attach(info.hProcess);
    }
}

BoxWatcher::~BoxWatcher()
{
    if (m_process.IsValid()) {
        TerminateProcess(m_process, 0);
        // TerminateProcess returns before the process is gone, and the log may not be deletable
        // while the process holds it open.
        WaitForSingleObject(m_process, 5000);
    }
    DeleteFileA(m_logFile.c_str());
}

std::vector<SeenBox> BoxWatcher::Boxes() const
{
    std::vector<SeenBox> boxes;
    std::string text = ReadWholeFile(m_logFile);
    // Without any LF, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_of('\n') + 1);  // a line still being written is not read yet
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        SeenBox box;
        std::getline(fields, box.caption, '\t');
        std::getline(fields, box.icon, '\t');
        std::getline(fields, box.owner, '\t');
        std::getline(fields, box.text);
        box.text = Unescape(box.text);
        boxes.push_back(box);
    }
    return boxes;
}

bool BoxWatcher::WaitForBoxes(size_t count, DWORD timeoutMs) const
{
    return WaitUntil([&] { return Boxes().size() >= count; }, timeoutMs, 50);
}
