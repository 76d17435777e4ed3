// Which keys a build trusts: the compiled-in keys file, and in a build with
// the address overrides the file named by the environment.
#include "release/ReleaseKeyRing.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestFiles.h"

namespace {

const std::string kLine =
    "k1 BNc90pWRdwaQGoOYo8Txz5w+fRk9DEh6PjeEtlMVa4zlflRMVXltboeZnrQvmBnjn/YTk7wVbfDwqeqpVU1bozc=\n";

// Sets VARNEL_RELEASE_KEYS for one scope.
class KeysVariable {
public:
    explicit KeysVariable(const std::string& value)
    {
        _putenv_s("VARNEL_RELEASE_KEYS", value.c_str());
    }
    ~KeysVariable() { _putenv_s("VARNEL_RELEASE_KEYS", ""); }
};

#if VARNEL_TEST_BUILT_IN_KEYS

// A build with tests/fixtures/release_keys.txt compiled in and no overrides,
// as the shipping exe is made.
TEST(LoadReleaseKeys, TheCompiledInKeysAreInForceAndTheEnvironmentIsIgnored)
{
    ScratchDir dir("keys");
    ASSERT_TRUE(WriteWholeFile(dir.File("keys.txt"), kLine));
    KeysVariable variable(dir.File("keys.txt"));
    ReleaseKeyRing ring = LoadReleaseKeys();
    EXPECT_TRUE(ring.required);
    EXPECT_EQ(ring.origin, "built in");
    EXPECT_EQ(ring.problem, "");
    ASSERT_EQ(ring.keys.size(), 2u);
    EXPECT_EQ(ring.keys[0].id, "fixture-1");
    EXPECT_EQ(ring.keys[1].id, "fixture-2");
}

#else

// The test build: no keys compiled in, the environment honoured.
TEST(LoadReleaseKeys, WithoutKeysReleasesAreUnsigned)
{
    ReleaseKeyRing ring = LoadReleaseKeys();
    EXPECT_FALSE(ring.required);
    EXPECT_TRUE(ring.keys.empty());
}

TEST(LoadReleaseKeys, TheEnvironmentsFileReplacesTheKeysAndFailsClosed)
{
    ScratchDir dir("keys");
    ASSERT_TRUE(WriteWholeFile(dir.File("keys.txt"), kLine));
    ASSERT_TRUE(WriteWholeFile(dir.File("bad.txt"), "k1 YWJj\n"));
    ASSERT_TRUE(WriteWholeFile(dir.File("empty.txt"), "# none yet\n"));
    struct Row {
        std::string file;
        size_t keys;
        const char* problem;
    };
    // clang-format off
    const Row rows[] = {
        {dir.File("keys.txt"),    1, ""},
        {dir.File("bad.txt"),     0, "not a keys file"},
        {dir.File("empty.txt"),   0, "no key in it"},
        {dir.File("missing.txt"), 0, "cannot be read"},
    };
    // clang-format on
    for (const Row& row : rows) {
        KeysVariable variable(row.file);
        ReleaseKeyRing ring = LoadReleaseKeys();
        EXPECT_TRUE(ring.required) << row.file;  // a file named: signed releases only
        EXPECT_EQ(ring.origin, row.file);
        EXPECT_EQ(ring.keys.size(), row.keys) << row.file;
        EXPECT_EQ(ring.problem, std::string(row.problem)) << row.file;
    }
}

#endif

}  // namespace
