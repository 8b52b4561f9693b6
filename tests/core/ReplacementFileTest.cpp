/*
 * Tests ReplacementFile, which opens a temporary file beside a destination path, hands out its
 * descriptor for writing, and puts it in the destination's place only when commit succeeds.
 * Dropping the object without commit leaves the old file, and either way no temporary remains in
 * the folder. The cases cover names at NAME_MAX, the mode a new file gets under a umask, a link at
 * the destination, failures to create and a failing commit, checking through getError that the
 * system's errno reason is kept.
 */
#include "toolkit/ReplacementFile.h"

#include "tests/support/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Sorted so the listing compares equal to an expected vector whatever order the directory returns.
std::vector<std::string> namesIn (const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator (folder))
        names.push_back (item.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

bool writeAll (int fd, const std::string& text)
{
    // A single write call; a short write counts as failure, which is enough for these three-byte
    // payloads.
    return ::write (fd, text.data(), text.size()) == ssize_t (text.size());
}

TEST (ReplacementFile, TakesThePlaceOfTheDestinationOnlyWhenCommitted)
{
    // NAME_MAX - 4 characters plus ".wav" is exactly NAME_MAX long, so the temporary's name must
    // fit the limit without being longer than the destination allows.
    const std::string longName = std::string (NAME_MAX - 4, 'n') + ".wav";
    const struct
    {
        const char* what;
        std::string name;
        bool commit;
    } cases[] = {
        { "committed", "out.wav", true },
        { "dropped", "out.wav", false },
        { "name at the file-name limit", longName, true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempDir dir;
        const fs::path destination = dir / c.name;
        testsupport::writeFile (destination, "old");
        {
            orvik::ReplacementFile file (destination.string());
            ASSERT_TRUE (file.isCreated()) << c.what;
            const fs::path temporary = file.getTemporaryPath();
            // The temporary must be made in the destination's own folder, not in a system
            // temporary folder.
            EXPECT_EQ (temporary.parent_path(), dir.path) << c.what;
            EXPECT_LE (temporary.filename().string().size(), size_t (NAME_MAX)) << c.what;
            ASSERT_TRUE (writeAll (file.getDescriptor(), "new")) << c.what;
            if (c.commit)
                EXPECT_TRUE (file.commit()) << c.what;
            else
                EXPECT_EQ (testsupport::readFile (destination), "old") << c.what;
        }
        // After the scope ends the destination holds "new" only when committed, and the folder
        // holds just that one name, so the temporary is gone in both outcomes.
        EXPECT_EQ (testsupport::readFile (destination), c.commit ? "new" : "old") << c.what;
        EXPECT_EQ (namesIn (dir.path), std::vector<std::string> { c.name }) << c.what;
    }
}

TEST (ReplacementFile, NewFilesAreMadeWithTheUsualPermissions)
{
    testsupport::TempDir dir;
    // With umask 022 the committed file must read back as 0644; the old mask is restored before
    // the mode is checked.
    const mode_t mask = umask (022);
    {
        orvik::ReplacementFile file ((dir / "out.ppc").string());
        ASSERT_TRUE (file.isCreated());
        EXPECT_TRUE (file.commit());
    }
    umask (mask);
    struct stat status;
    ASSERT_EQ (stat ((dir / "out.ppc").c_str(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0644u);
}

TEST (ReplacementFile, ALinkAtTheDestinationIsReplacedNotFollowed)
{
    testsupport::TempDir dir;
    testsupport::writeFile (dir / "target", "keep");
    // out.wav starts as a link to target; commit must leave a plain file there and target's
    // content untouched.
    fs::create_symlink (dir / "target", dir / "out.wav");
    {
        orvik::ReplacementFile file ((dir / "out.wav").string());
        ASSERT_TRUE (writeAll (file.getDescriptor(), "new"));
        EXPECT_TRUE (file.commit());
    }
    EXPECT_EQ (testsupport::readFile (dir / "target"), "keep");
    EXPECT_FALSE (fs::is_symlink (dir / "out.wav"));
    EXPECT_EQ (testsupport::readFile (dir / "out.wav"), "new");
}

// What failed keeps the system's reason, for a message naming it.
TEST (ReplacementFile, AMissingFolderCreatesNothing)
{
    testsupport::TempDir dir;
    const struct
    {
        fs::path destination;
        int error;
    } cases[] = { { dir / "missing" / "out.wav", ENOENT }, { dir.path / "", EISDIR } };
    for (const auto& c : cases)
    {
        orvik::ReplacementFile file (c.destination.string());
        EXPECT_FALSE (file.isCreated()) << c.destination;
        EXPECT_EQ (file.getDescriptor(), -1) << c.destination;
        EXPECT_EQ (file.getError(), c.error) << c.destination;
        // A file that was never created cannot be committed, and getDescriptor gives -1 for it.
        EXPECT_FALSE (file.commit()) << c.destination;
    }
    // Neither failed attempt left a temporary behind.
    EXPECT_TRUE (namesIn (dir.path).empty());
}

TEST (ReplacementFile, AFailedCommitKeepsTheReasonAndLeavesNothing)
{
    testsupport::TempDir dir;
    // The destination is a non-empty folder, so the temporary is created but putting it in the
    // folder's place cannot succeed.
    fs::create_directory (dir / "out.wav");
    testsupport::writeFile (dir / "out.wav" / "inside", "keep");
    {
        orvik::ReplacementFile file ((dir / "out.wav").string());
        ASSERT_TRUE (file.isCreated());
        // getError stays 0 until something fails, then holds the commit's EISDIR.
        EXPECT_EQ (file.getError(), 0);
        EXPECT_FALSE (file.commit());
        EXPECT_EQ (file.getError(), EISDIR);
    }
    // The failed commit removes its temporary and leaves the folder and its content as they were.
    EXPECT_EQ (namesIn (dir.path), std::vector<std::string> { "out.wav" });
    EXPECT_EQ (testsupport::readFile (dir / "out.wav" / "inside"), "keep");
}
} // namespace
