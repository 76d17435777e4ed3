// The plain-name rules for the manifest's file name and folder pieces.
#include "encoding/AnsiToUtf16.h"
#include "encoding/PlainName.h"

#include <gtest/gtest.h>

namespace {

// The expected result: one per row in the wide table, two per row in the ANSI table, where a text
// is judged both as a name and as a folder.
enum Verdict { PLAIN, REFUSED };

// Wide names keep the code page out of these rows. Many come as near misses: CONSOLE and COM10
// pass, CON and COM1 do not. Case, an extension or blanks before the dot do not hide a device, so
// "Prn.zip" and "NUL .zip" are refused, and a superscript digit counts like a plain one.
struct NameCase {
    const wchar_t* name;
    Verdict verdict;
};

// clang-format off
const NameCase kWideNames[] = {
    {L"client.zip",       PLAIN},
    {L"客户端 v1.zip",    PLAIN},
    {L"\u4e57\u8f66.zip", PLAIN},   // its code page 936 form ends a character in 0x5C
    {L".hidden",          PLAIN},
    {L"a..b",             PLAIN},
    {L"CONSOLE.zip",      PLAIN},
    {L"COM10",            PLAIN},
    {L"LPT.zip",          PLAIN},
    {L"nul-free.zip",     PLAIN},
    {L"",                 REFUSED},
    {L".",                REFUSED},
    {L"..",               REFUSED},
    {L"..\\x.zip",        REFUSED},
    {L"a/b.zip",          REFUSED},
    {L"C:x.zip",          REFUSED},
    {L"a*.zip",           REFUSED},
    {L"a?.zip",           REFUSED},
    {L"a\".zip",          REFUSED},
    {L"a<b.zip",          REFUSED},
    {L"a>b.zip",          REFUSED},
    {L"a|b.zip",          REFUSED},
    {L"a\tb.zip",         REFUSED},
    {L"a\nb.zip",         REFUSED},
    {L"a\x1f.zip",        REFUSED},
    {L"a\x7f.zip",        REFUSED},
    {L"client.zip.",      REFUSED},
    {L"client.zip ",      REFUSED},
    {L"CON",              REFUSED},
    {L"con",              REFUSED},
    {L"Prn.zip",          REFUSED},
    {L"AUX.tar.gz",       REFUSED},
    {L"NUL .zip",         REFUSED},
    {L"COM1",             REFUSED},
    {L"com9.zip",         REFUSED},
    {L"LPT0",             REFUSED},
    {L"LPT\u00b9",        REFUSED},
    {L"CONIN$",           REFUSED},
    {L"conout$.txt",      REFUSED},
};
// clang-format on

TEST(PlainName, ANameWithoutReservedCharactersDevicesOrATrailingDotOrBlankIsPlain)
{
    for (const NameCase& c : kWideNames)
        EXPECT_EQ(IsPlainName(c.name), c.verdict == PLAIN)
            << "name \"" << c.name << "\" should be " << (c.verdict == PLAIN ? "PLAIN" : "REFUSED");
}

// The ANSI forms go through the system code page (936 here, as on the
// players' machines): a trail byte 0x5C is part of a character, not a "\".
TEST(PlainName, AnsiNamesAndFoldersAreCheckedOnTheirUtf16Form)
{
    // clang-format off
    struct { const char* text; Verdict name; Verdict folder; } cases[] = {
        {"client.zip",        PLAIN,   PLAIN},
        {"乗车 包.zip",       PLAIN,   PLAIN},
        {"资源/乗/客户端",    REFUSED, PLAIN},
        {"/res//mini/",       REFUSED, PLAIN},
        {"",                  REFUSED, PLAIN},
        {"a\\b",              REFUSED, REFUSED},
        {"res/../up",         REFUSED, REFUSED},
        {"res/./here",        REFUSED, REFUSED},
        {"res/NUL/x",         REFUSED, REFUSED},
        {"res/x. /y",         REFUSED, REFUSED},
        {"cut\x81",           REFUSED, REFUSED},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Declared per case, so a failed conversion cannot leave the previous text to be judged.
        std::wstring wide;
        // Text that does not convert counts as refused: "cut\x81" ends in a lead byte without its
        // trail byte.
        bool converts = AnsiToUtf16(c.text, wide);
        // The && keeps the name rules from being applied to a half-converted string.
        EXPECT_EQ(converts && IsPlainName(wide), c.name == PLAIN) << "name \"" << c.text << "\"";
        // A folder is judged piece by piece between slashes. Empty pieces are allowed, so
        // "/res//mini/" and "" pass, but one bad piece refuses the whole: "res/x. /y" fails on "x.
        // ", which ends in a blank.
        EXPECT_EQ(converts && IsPlainFolder(wide), c.folder == PLAIN)
            << "folder \"" << c.text << "\"";
    }
}

}  // namespace
