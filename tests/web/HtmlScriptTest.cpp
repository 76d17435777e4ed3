// The script bridge against a script object of the test's own: argument
// order, the array form, results, failures with their error box, and the
// token and error-text helpers.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "encoding/TextConversion.h"
#include "web/HtmlScript.h"

namespace {

// A script object with one function; it records how it was called.
class FakeScript : public IDispatch {
public:
    // Status of the name lookup. A failure code here makes the call end before Invoke, which the
    // error tests use to tell the two failing stages apart.
    HRESULT namesResult = S_OK;
    HRESULT invokeResult = S_OK;
    // Owned by this object: each call hands out a duplicate and the destructor frees the original,
    // so a BSTR stored here must not be freed by the test.
    VARIANT returned;  // copied out as the call's result
    std::wstring askedName;
    LCID askedLocale = 0;
    WORD invokeFlags = 0;
    UINT argumentCount = 0;
    std::vector<VARTYPE> argumentTypes;
    std::vector<std::string> argumentTexts;  // as passed: last first
    std::vector<std::string> arrayTexts;     // elements of an array argument, index order
    // Starts at -1 so that the expected bound of 0 can come only from an array that was really
    // read.
    LONG arrayLowerBound = -1;
    // Starts at 1 for the test's own hold on the object, so an attached bridge brings it to 2.
    LONG references = 1;

    FakeScript() { VariantInit(&returned); }
    ~FakeScript() { VariantClear(&returned); }

    STDMETHOD(QueryInterface)(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++references; }
    // Only counts and never deletes, because the tests keep these objects as locals or fixture
    // members, whose lifetime ends with their scope.
    STDMETHOD_(ULONG, Release)() override { return --references; }
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT, LCID locale, DISPID* ids) override
    {
        // The name and locale are recorded and an id is written even when namesResult is a
        // failure, so a test can still see what was asked. Invoke ignores the id it receives, so
        // its value does not matter.
        askedName = names[0];
        askedLocale = locale;
        ids[0] = 42;
        return namesResult;
    }
    STDMETHOD(Invoke)
    (DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
     UINT*) override
    {
        // Recording comes before the check of invokeResult, so a call that is made to fail still
        // leaves its flags and arguments behind.
        invokeFlags = flags;
        argumentCount = params->cArgs;
        for (UINT i = 0; i < params->cArgs; ++i) {
            const VARIANT& argument = params->rgvarg[i];
            argumentTypes.push_back(argument.vt);
            // Only strings add a text, while every argument adds a type. With mixed arguments the
            // two lists therefore differ in length and their indexes no longer match.
            if (argument.vt == VT_BSTR) argumentTexts.push_back(AnsiFromWide(argument.bstrVal));
            if (argument.vt == (VT_ARRAY | VT_VARIANT)) ReadArray(argument.parray);
        }
        if (FAILED(invokeResult)) return invokeResult;
        // VariantCopy clears the destination before it duplicates the value, so the caller must
        // pass an initialised VARIANT.
        return VariantCopy(result, &returned);
    }

private:
    void ReadArray(SAFEARRAY* array)
    {
        LONG high = -1;
        SafeArrayGetLBound(array, 1, &arrayLowerBound);
        SafeArrayGetUBound(array, 1, &high);
        // Both bounds are inclusive: three elements from bound 0 give a high of 2 and the indexes
        // 0, 1, 2. An empty array has a high one below its low, so the loop does not run.
        for (LONG i = arrayLowerBound; i <= high; ++i) {
            VARIANT element;
            VariantInit(&element);
            // This yields a copy of the element, with its own BSTR, which is why each round ends
            // with VariantClear.
            SafeArrayGetElement(array, &i, &element);
            // An element of another type leaves a "?" so that later elements keep their positions
            // in the list.
            arrayTexts.push_back(element.vt == VT_BSTR ? AnsiFromWide(element.bstrVal) : "?");
            VariantClear(&element);
        }
    }
};

class HtmlScriptTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running with a bridge that holds nothing.
    void SetUp() override { ASSERT_TRUE(m_bridge.AttachScriptObject(&m_script)); }
    // Expects `returned` to be still empty, since it overwrites the VARIANT without clearing it.
    // Call it at most once per test, before the script function is invoked.
    void ReturnText(const wchar_t* text)
    {
        m_script.returned.vt = VT_BSTR;
        m_script.returned.bstrVal = SysAllocString(text);
    }

    // Declared before the bridge and so destroyed after it: the bridge still holds a reference to
    // this object when its own destructor runs.
    FakeScript m_script;
    CHtmlScript m_bridge;
};

TEST_F(HtmlScriptTest, ArgumentsArriveLastFirstAndAStringResultComesBack)
{
    ReturnText(L"done");
    // Starts with other text so that the final check proves the result was replaced, not appended
    // to.
    std::string result = "old";
    EXPECT_TRUE(m_bridge.InvokeScriptFunction("login", {"first", "second", "third"}, &result));
    EXPECT_EQ(m_script.askedName, L"login");
    EXPECT_EQ(m_script.askedLocale, 0x800u);
    EXPECT_EQ(m_script.invokeFlags, DISPATCH_METHOD);
    EXPECT_EQ(m_script.argumentTexts, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(m_script.argumentTypes, (std::vector<VARTYPE>{VT_BSTR, VT_BSTR, VT_BSTR}));
    EXPECT_EQ(result, "done");
    EXPECT_EQ(m_bridge.GetLastScriptError(), "");
}

TEST_F(HtmlScriptTest, PlainFormPassesNoArgumentsAndMayIgnoreTheResult)
{
    ReturnText(L"ignored");
    EXPECT_TRUE(m_bridge.InvokeScriptFunction("refresh"));
    EXPECT_EQ(m_script.argumentCount, 0u);
    EXPECT_EQ(m_script.askedName, L"refresh");
}

// The elements are reversed just as separate arguments would be: "a", "b", "c" puts "c" at index
// 0. The script sees one argument whatever the length of the list.
TEST_F(HtmlScriptTest, ArrayFormPassesOneArrayListingTheArgumentsLastFirst)
{
    ReturnText(L"ok");
    std::string result;
    EXPECT_TRUE(m_bridge.InvokeScriptFunctionWithArray("take", {"a", "b", "c"}, &result));
    EXPECT_EQ(m_script.argumentCount, 1u);
    EXPECT_EQ(m_script.argumentTypes, (std::vector<VARTYPE>{VT_ARRAY | VT_VARIANT}));
    EXPECT_EQ(m_script.arrayLowerBound, 0);
    EXPECT_EQ(m_script.arrayTexts, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(result, "ok");
}

// Success depends on the call and not on the type of its result. A VT_I4 is not turned into text;
// the caller's string is emptied, so "previous" cannot be mistaken for an answer.
TEST_F(HtmlScriptTest, ANumberResultGivesTrueAndAnEmptiedString)
{
    m_script.returned.vt = VT_I4;
    m_script.returned.lVal = 7;
    std::string result = "previous";
    EXPECT_TRUE(m_bridge.InvokeScriptFunction("count", {"x"}, &result));
    EXPECT_EQ(result, "");
}

TEST_F(HtmlScriptTest, FailuresShowTheErrorBoxAndAreRemembered)
{
    BoxWatcher watcher;
    // The watcher has to be running before the first failing call, because that call already shows
    // a box.
    ASSERT_TRUE(watcher.Started());
    // The system has no text for either code under Wine (Windows has one):
    // the box shows the fixed text.
    const std::string unknownName = "FormatMessage Netive Error";
    const std::string typeMismatch = "FormatMessage Netive Error";
    std::string result = "kept";

    m_script.namesResult = DISP_E_UNKNOWNNAME;
    EXPECT_FALSE(m_bridge.InvokeScriptFunction("missing", {"a"}, &result));
    EXPECT_EQ(m_bridge.GetLastScriptError(), "Applicaion script error:\n" + unknownName);
    EXPECT_EQ(m_script.argumentCount, 0u);  // never invoked

    // The lookup must succeed again, or the second call would stop there and never reach the
    // failure set for Invoke.
    m_script.namesResult = S_OK;
    m_script.invokeResult = DISP_E_TYPEMISMATCH;
    EXPECT_FALSE(m_bridge.InvokeScriptFunctionWithArray("broken", {"a"}, &result));
    EXPECT_EQ(m_bridge.GetLastScriptError(), "Applicaion script error:\n" + typeMismatch);
    // Neither failure touched the caller's string, unlike a successful call without a text result,
    // which empties it.
    EXPECT_EQ(result, "kept");

    // One box is expected per failure. The fatal check also guards the indexing of boxes[0] and
    // boxes[1] below.
    ASSERT_TRUE(watcher.WaitForBoxes(2));
    std::vector<SeenBox> boxes = watcher.Boxes();
    EXPECT_EQ(boxes[0].text, unknownName);
    EXPECT_EQ(boxes[1].text, typeMismatch);
    for (const SeenBox& box : boxes) {
        EXPECT_EQ(box.icon, "error");
        EXPECT_EQ(box.owner, "ownerless");
        EXPECT_EQ(box.caption, "web_tests");  // the program's name
    }
}

TEST(HtmlScript, NullOrMissingScriptObjectIsReportedAsNullPointer)
{
    BoxWatcher watcher;
    ASSERT_TRUE(watcher.Started());
    CHtmlScript bridge;
    // The box shows the bare message, while the remembered error puts a heading line before it.
    EXPECT_FALSE(bridge.AttachScriptObject(nullptr));
    EXPECT_EQ(bridge.GetLastScriptError(), "Applicaion script error:\nNULL pointer");
    // Calling before anything is attached is reported, not a crash.
    EXPECT_FALSE(bridge.InvokeScriptFunction("any"));
    ASSERT_TRUE(watcher.WaitForBoxes(2));
    EXPECT_EQ(watcher.Boxes()[0].text, "NULL pointer");
    EXPECT_EQ(watcher.Boxes()[1].text, "NULL pointer");
}

TEST(HtmlScript, AttachingReplacesAndReleasesTheHeldObject)
{
    // Both objects live outside the inner block so that their counts can still be read after the
    // bridge is gone.
    FakeScript first, second;
    {
        CHtmlScript bridge;
        ASSERT_TRUE(bridge.AttachScriptObject(&first));
        EXPECT_EQ(first.references, 2);
        ASSERT_TRUE(bridge.AttachScriptObject(&second));
        EXPECT_EQ(first.references, 1);
        EXPECT_EQ(second.references, 2);
    }
    // Leaving the block destroyed the bridge, which gave back its reference: 2 becomes 1.
    EXPECT_EQ(second.references, 1);
}

// The token ends at the first delimiter (any one of them, or the whole
// delimiter string); one delimiter character is removed; trimming drops the
// token's blanks.
TEST(HtmlScript, SplitOffTokenCutsAtTheFirstDelimiterAndRemovesOneCharacterOfIt)
{
    // Names for the two bool parameters of SplitOffToken, so that the rows can be read without
    // counting true and false.
    enum Trim { KEEP_BLANKS, TRIM };
    enum Match { WHOLE_STRING, ONE_OF };
    struct Row {
        const char* source;
        const char* delimiters;
        Trim trim;
        Match match;
        const char* token;
        const char* rest;
    };
    // clang-format off
    const Row rows[] = {
        // source          delimiters  trim         match         token       rest
        {"a,b",            ",",        KEEP_BLANKS, ONE_OF,       "a",        "b"},
        {"abc",            ",",        KEEP_BLANKS, ONE_OF,       "abc",      ""},
        {"a;b,c",          ",;",       KEEP_BLANKS, ONE_OF,       "a",        "b,c"},
        {"a, b",           ", ",       KEEP_BLANKS, WHOLE_STRING, "a",        " b"},
        {"a,b, c",         ", ",       KEEP_BLANKS, WHOLE_STRING, "a,b",      " c"},
        {"  a  ,b",        ",",        TRIM,        ONE_OF,       "a",        "b"},
        {"  a  ,b",        ",",        KEEP_BLANKS, ONE_OF,       "  a  ",    "b"},
        {"",               ",",        KEEP_BLANKS, ONE_OF,       "",         ""},
        {",x",             ",",        KEEP_BLANKS, ONE_OF,       "",         "x"},
        // A double-byte character whose second byte is "\" is not split.
        {"\x95\x5c\\z",      "\\",       KEEP_BLANKS, ONE_OF,       "\x95\x5c", "z"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "source \"" << row.source << "\", delimiters \"" << row.delimiters << "\"");
        // SplitOffToken shortens the string it is given, so each row works on its own copy and
        // checks both the returned token and what is left. For "a,b, c" with the whole delimiter
        // ", " the cut is at index 3: the token is "a,b", only the comma goes, and " c" remains
        // with its blank.
        std::string source = row.source;
        EXPECT_EQ(CHtmlScript::SplitOffToken(source, row.delimiters, row.trim == TRIM,
                                             row.match == ONE_OF),
                  row.token);
        EXPECT_EQ(source, row.rest);
    }
}

// The first code has bit 29 set, which Windows reserves for application-defined errors, so the
// system has no message for it. The second shows that the system's closing line break is kept.
TEST(HtmlScript, DescribeSystemErrorGivesTheSystemTextOrAFixedOne)
{
    EXPECT_EQ(CHtmlScript::DescribeSystemError(0x2000ABCD), "FormatMessage Netive Error");
    // Wine's text in code page 936, as it comes (Windows words it
    // "系统找不到指定的文件。").
    EXPECT_EQ(CHtmlScript::DescribeSystemError(ERROR_FILE_NOT_FOUND), "找不到文件。\r\n");
}

}  // namespace
