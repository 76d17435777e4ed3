// Calls functions of a loaded page's script by name with string arguments and
// gets a string back; failures are shown in an error box and remembered.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "platform/ComPtr.h"

class CHtmlScript {
public:
    CHtmlScript() = default;
    CHtmlScript(const CHtmlScript&) = delete;
    CHtmlScript& operator=(const CHtmlScript&) = delete;

    // Takes a reference to the page's script object, replacing the one held;
    // a null object is reported ("NULL pointer") and gives false.
    bool AttachScriptObject(IDispatch* scriptObject);
    // Calls `name` with no arguments. With `result`, a string result is
    // stored there and any other result empties it.
    bool InvokeScriptFunction(const std::string& name, std::string* result = nullptr);
    // Calls `name` with the strings as separate arguments.
    bool InvokeScriptFunction(const std::string& name, const std::vector<std::string>& arguments,
                              std::string* result = nullptr);
    // Calls `name` with one argument: an array of the strings, last first.
    bool InvokeScriptFunctionWithArray(const std::string& name,
                                       const std::vector<std::string>& arguments,
                                       std::string* result = nullptr);

    // Cuts the first token off `source` at the first of the delimiter
    // characters (`oneOf`) or at the whole delimiter string; one character is
    // removed at the split. Without a split the token is all of `source`.
    static std::string SplitOffToken(std::string& source, const std::string& delimiters, bool trim,
                                     bool oneOf);
    // The system's text for an error code or HRESULT.
    static std::string DescribeSystemError(DWORD code);
    // Remembers the message as the last error and shows it in an error box.
    void ReportScriptError(const std::string& message);

    const std::string& GetLastScriptError() const { return m_lastError; }

private:
    bool Call(const std::string& name, DISPPARAMS& params, std::string* result);

    CComPtr<IDispatch> m_scriptObject;
    std::string m_lastError;
};
