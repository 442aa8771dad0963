// The output-file list: newest first, one entry per path ignoring ASCII case.
#include <gtest/gtest.h>

#include <string>

#include "outputfiles.h"

TEST(OutputFilesTest, FirstRegistrationOfAPathWins)
{
    ReleaseOutputFiles();
    RegisterOutputFile("C:\\t\\a.txt", 10, kListedFile);
    RegisterOutputFile("C:\\T\\A.TXT", 20, kBodyFile);
    RegisterOutputFile("C:\\t\\b.txt", 30, kBodyFile);
    ASSERT_NE(g_outputFiles, nullptr);
    EXPECT_STREQ(g_outputFiles->path, "C:\\t\\b.txt");
    ASSERT_NE(g_outputFiles->next, nullptr);
    EXPECT_STREQ(g_outputFiles->next->path, "C:\\t\\a.txt");
    EXPECT_EQ(g_outputFiles->next->size, 10u);
    EXPECT_EQ(g_outputFiles->next->kind, kListedFile);
    EXPECT_EQ(g_outputFiles->next->next, nullptr);
    // Only ASCII letters fold: 'É' and 'é' are different names.
    RegisterOutputFile("\xC3\x89.txt", 1, kListedFile);
    RegisterOutputFile("\xC3\xA9.txt", 1, kListedFile);
    EXPECT_STREQ(g_outputFiles->path, "\xC3\xA9.txt");
    // A path that would not fit its 260 bytes is not stored.
    RegisterOutputFile(std::string(260, 'p').c_str(), 1, kListedFile);
    EXPECT_STREQ(g_outputFiles->path, "\xC3\xA9.txt");
    ReleaseOutputFiles();
    EXPECT_EQ(g_outputFiles, nullptr);
    EXPECT_FALSE(IsOutputFileRegistered("C:\\t\\a.txt"));
}
