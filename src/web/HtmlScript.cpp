#include "web/HtmlScript.h"

#include <mbstring.h>

#include "texts/MessageBox.h"
#include "platform/Paths.h"
#include "encoding/TextConversion.h"

namespace {

const char kScriptErrorPrefix[] = "Applicaion script error:\n";
const char kNoSystemText[] = "FormatMessage Netive Error";

// String arguments as VT_BSTR VARIANTs, last first, as IDispatch expects.
class ReversedArguments {
public:
    explicit ReversedArguments(const std::vector<std::string>& arguments)
        : m_values(arguments.size())
    {
        for (size_t i = 0; i < arguments.size(); ++i) {
            // With three arguments, index 0 goes to slot 2 and index 2 to slot 0, so "a", "b", "c"
            // are stored as c, b, a.
            VARIANT& value = m_values[arguments.size() - 1 - i];
            VariantInit(&value);
            value.vt = VT_BSTR;
            value.bstrVal = SysAllocString(WideFromAnsi(arguments[i]).c_str());
        }
    }
    // VariantClear frees each BSTR, so this object must outlive the call its values are passed to.
    ~ReversedArguments()
    {
        for (VARIANT& value : m_values) VariantClear(&value);
    }
    ReversedArguments(const ReversedArguments&) = delete;
    ReversedArguments& operator=(const ReversedArguments&) = delete;

    std::vector<VARIANT>& Values() { return m_values; }

private:
    std::vector<VARIANT> m_values;
};

// The arguments, last first, as a one-dimensional array of VARIANTs.
SAFEARRAY* MakeArgumentArray(ReversedArguments& arguments)
{
    std::vector<VARIANT>& values = arguments.Values();
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    if (array == nullptr) return nullptr;
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        // SafeArrayPutElement copies the VARIANT with its string, so the array and `arguments`
        // each free their own; destroying a half-filled array frees just the copies made so far.
        if (FAILED(SafeArrayPutElement(array, &i, &values[i]))) {
            SafeArrayDestroy(array);
            return nullptr;
        }
    }
    return array;
}

void FreeExceptionTexts(EXCEPINFO& exception)
{
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

// Error boxes carry the program's name, as the platform's boxes do.
std::wstring ProgramName()
{
    std::wstring name = OwnProgramPath();
    size_t slash = name.find_last_of(L'\\');
    // The directory goes first, so that a dot in a folder name cannot cut the result short:
    // C:\My.Tools\View.exe gives View.exe, then View.
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

std::string Trimmed(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

bool CHtmlScript::AttachScriptObject(IDispatch* scriptObject)
{
    if (scriptObject == nullptr) {
        ReportScriptError("NULL pointer");
        return false;
    }
    scriptObject->AddRef();
    m_scriptObject.Attach(scriptObject);
    return true;
}

bool CHtmlScript::InvokeScriptFunction(const std::string& name, std::string* result)
{
    return InvokeScriptFunction(name, std::vector<std::string>(), result);
}

bool CHtmlScript::InvokeScriptFunction(const std::string& name,
                                       const std::vector<std::string>& arguments,
                                       std::string* result)
{
    ReversedArguments values(arguments);
    DISPPARAMS params = {values.Values().data(), nullptr, static_cast<UINT>(values.Values().size()),
                         0};
    return Call(name, params, result);
}

bool CHtmlScript::InvokeScriptFunctionWithArray(const std::string& name,
                                                const std::vector<std::string>& arguments,
                                                std::string* result)
{
    ReversedArguments values(arguments);
    SAFEARRAY* array = MakeArgumentArray(values);
    if (array == nullptr) return false;
    VARIANT parameter;
    VariantInit(&parameter);
    parameter.vt = VT_ARRAY | VT_VARIANT;
    parameter.parray = array;
    DISPPARAMS params = {&parameter, nullptr, 1, 0};
    bool called = Call(name, params, result);
    // Frees the array with its copied strings; `parameter` only borrows it and is not cleared,
    // which would free it twice.
    SafeArrayDestroy(array);
    return called;
}

// Looks the name up, invokes it as a method and hands a string result back.
bool CHtmlScript::Call(const std::string& name, DISPPARAMS& params, std::string* result)
{
    if (m_scriptObject == nullptr) {
        ReportScriptError("NULL pointer");
        return false;
    }
    std::wstring wideName = WideFromAnsi(name);
    LPOLESTR names[] = {&wideName[0]};
    DISPID id = DISPID_UNKNOWN;
    HRESULT status = m_scriptObject->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
    if (FAILED(status)) {
        ReportScriptError(DescribeSystemError(static_cast<DWORD>(status)));
        return false;
    }
    VARIANT value;
    VariantInit(&value);
    EXCEPINFO exception = {};
    UINT argumentError = static_cast<UINT>(-1);
    status = m_scriptObject->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &value, &exception,
                                    &argumentError);
    // EXCEPINFO was zeroed, so texts that were not set are null, which SysFreeString ignores. The
    // error box gets the text of the HRESULT, not the exception's description.
    FreeExceptionTexts(exception);
    if (FAILED(status)) {
        VariantClear(&value);
        ReportScriptError(DescribeSystemError(static_cast<DWORD>(status)));
        return false;
    }
    // Numbers, booleans and objects are not converted: they give an empty string. After a failure
    // `result` is untouched, and success does not clear m_lastError.
    if (result != nullptr)
        *result = value.vt == VT_BSTR ? AnsiFromWide(value.bstrVal) : std::string();
    VariantClear(&value);
    return true;
}

std::string CHtmlScript::SplitOffToken(std::string& source, const std::string& delimiters,
                                       bool trim, bool oneOf)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(source.c_str());
    const unsigned char* wanted = reinterpret_cast<const unsigned char*>(delimiters.c_str());
    // The multibyte searches step by whole characters, so the second byte of a double-byte
    // character is not taken for a delimiter.
    const unsigned char* split = oneOf ? _mbspbrk(text, wanted) : _mbsstr(text, wanted);
    std::string token;
    // An empty delimiter string counts as no split, although _mbsstr would match it at the start.
    // The swap leaves `source` empty.
    if (split == nullptr || delimiters.empty()) {
        token.swap(source);
    } else {
        size_t at = static_cast<size_t>(split - text);
        // Both offsets are taken before `source` changes, as the pointers point into its buffer.
        // Splitting "a;b;c" at ";" gives at 1, after 2, token "a" and rest "b;c".
        size_t after = static_cast<size_t>(_mbsinc(split) - text);
        token = source.substr(0, at);
        source.erase(0, after);
    }
    return trim ? Trimmed(token) : token;
}

// Inserts in the system's text are left as they are: nothing is passed for them.
std::string CHtmlScript::DescribeSystemError(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of a new block in
    // `buffer`, which LocalFree must release.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, LANG_SYSTEM_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return kNoSystemText;
    std::string text = AnsiFromWide(std::wstring(buffer, length));
    LocalFree(buffer);
    return text;
}

void CHtmlScript::ReportScriptError(const std::string& message)
{
    // Stored before the box opens, because the box runs a message loop and other code can run
    // until it is closed.
    m_lastError = kScriptErrorPrefix + message;
    ShowMessageBox(WideFromAnsi(message).c_str(), ProgramName().c_str(),
                   MB_ICONERROR | MB_TASKMODAL);
}
