// The identity file of a partial download: its name, its text, the match.
#include "download/ResumeIdentity.h"

#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "download/ChunkFlagTable.h"

namespace {

const std::string kDigest = "0123456789abcdef0123456789abcdef";

// The names and the format are what files left by one build mean to the
// next: changing them orphans or, worse, misreads every partial download.
TEST(ResumeIdentity, NamesAndTextStayAsChosen)
{
    EXPECT_STREQ(kResumeTableFile, "DownloadFileflg.cfg");
    EXPECT_STREQ(kResumeIdentityFile, "DownloadFileflg.id");
    DownloadTask task{L"乗车 包.zip", L"resource/client files", 4294967295u,
                      "resource/client files,乗车 包.zip"};
    EXPECT_EQ(ResumeIdentityText(task, kDigest),
              "resource/client files,乗车 包.zip,4294967295," + kDigest);
}

TEST(ResumeIdentity, MatchesOnlyTheExactTextItWasSavedWith)
{
    DownloadScene scene;
    std::string path = scene.Dir().File(kResumeIdentityFile);
    const std::string identity = "res,client.zip,5," + kDigest;
    enum Verdict { MATCH, NOMATCH };
    // clang-format off
    struct { const char* row; const char* stored; Verdict verdict; } cases[] = {
        {"same record",        nullptr,                                       MATCH},
        {"other size",         "res,client.zip,6,0123456789abcdef0123456789abcdef",  NOMATCH},
        {"other digest",       "res,client.zip,5,f123456789abcdef0123456789abcdef",  NOMATCH},
        {"other folder",       "res2,client.zip,5,0123456789abcdef0123456789abcdef", NOMATCH},
        {"cut short",          "res,client.zip,5,0123456789abcdef",                  NOMATCH},
        {"a line end more",    "res,client.zip,5,0123456789abcdef0123456789abcdef\r\n", NOMATCH},
        {"empty file",         "",                                                   NOMATCH},
    };
    // clang-format on
    for (const auto& c : cases) {
        ASSERT_TRUE(SaveResumeIdentity(path.c_str(), c.stored ? c.stored : identity)) << c.row;
        EXPECT_EQ(ResumeIdentityMatches(path.c_str(), identity), c.verdict == MATCH)
            << "row " << c.row;
    }
    DeleteFileA(path.c_str());
    EXPECT_FALSE(ResumeIdentityMatches(path.c_str(), identity)) << "missing file";
    EXPECT_FALSE(SaveResumeIdentity(scene.Dir().File("no-such-folder\\x.id").c_str(), identity));
}

TEST(ResumeIdentity, DeletingTheResumeFilesTakesTableAndIdentityAndNothingElse)
{
    DownloadScene scene;  // the current directory
    ASSERT_TRUE(WriteWholeFile(scene.Dir().File(kResumeTableFile), std::string(1024, '\1')));
    ASSERT_TRUE(SaveResumeIdentity(kResumeIdentityFile, "res,client.zip,5," + kDigest));
    ASSERT_TRUE(WriteWholeFile(scene.Dir().File("client.zip.tmp"), "partial"));
    DeleteResumeFiles();
    EXPECT_FALSE(FileExists(scene.Dir().File(kResumeTableFile)));
    EXPECT_FALSE(FileExists(scene.Dir().File(kResumeIdentityFile)));
    EXPECT_TRUE(FileExists(scene.Dir().File("client.zip.tmp")));
    DeleteResumeFiles();  // nothing left to delete is fine
}

// The start folder is the player's: a hard link planted under the name of
// the table or of the identity is replaced by the file, never written through.
TEST(ResumeFiles, AreRewrittenInPlaceOfALinkNeverThroughIt)
{
    DownloadScene scene;  // the current directory
    const std::string outside = scene.Dir().File("outside.bin");
    ChunkFlagTable table = {};
    table.flags[3] = 1;
    // clang-format off
    struct { const char* name; bool (*save)(const char*, const ChunkFlagTable&); } cases[] = {
        {kResumeTableFile,    [](const char* path, const ChunkFlagTable& t) { return SaveChunkFlags(path, t); }},
        {kResumeIdentityFile, [](const char* path, const ChunkFlagTable&) { return SaveResumeIdentity(path, "res,c.zip,5," + kDigest); }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWholeFile(outside, "a file elsewhere"));
        ASSERT_TRUE(CreateHardLinkA(c.name, outside.c_str(), nullptr));
        EXPECT_TRUE(c.save(c.name, table));
        EXPECT_EQ(ReadWholeFile(outside), "a file elsewhere");
        EXPECT_NE(ReadWholeFile(scene.Dir().File(c.name)), "a file elsewhere");
        DeleteResumeFiles();
        DeleteFileA(outside.c_str());
    }
}

}  // namespace
