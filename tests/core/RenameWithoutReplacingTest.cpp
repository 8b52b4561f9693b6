// Setting a damaged settings file aside: whatever stands at the path moves, unopened and without
// following links, and never onto anything that is already there.
#include "toolkit/FileData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Reads the whole file as text through stream iterators; a path that cannot be opened gives an
// empty string.
std::string contentOf (const fs::path& path)
{
    std::ifstream in (path);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

TEST (RenameWithoutReplacing, MovesWhatIsThereAndNeverReplaces)
{
    // The process id in the folder name keeps test runs going at the same time from sharing one
    // folder.
    const auto folder = fs::temp_directory_path() / ("parlune-rename-" + std::to_string (::getpid()));
    fs::create_directories (folder);
    const auto from = folder / "from", to = folder / "to", target = folder / "target";

    // target is what the link case points at; its content is checked at the end to show the link
    // itself moved and was never followed.
    std::ofstream (target) << "kept";
    // Each case builds one kind of entry at from, and type is what symlink_status must then report
    // for it at to.
    const struct
    {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
    } cases[] = {
        { "a file", [&] { std::ofstream (from) << "moved"; }, fs::file_type::regular },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (from.c_str(), 0600), 0); }, fs::file_type::fifo },
        { "a link, not what it leads to", [&] { fs::create_symlink (target, from); }, fs::file_type::symlink },
        { "a dangling link", [&] { fs::create_symlink (folder / "nowhere", from); }, fs::file_type::symlink },
        { "a folder", [&] { fs::create_directory (from); }, fs::file_type::directory },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.make();
        // The first move goes to a free name and must return 0; symlink_status judges links
        // themselves rather than what they lead to.
        ASSERT_EQ (orvik::renameWithoutReplacing (from.c_str(), to.c_str()), 0);
        EXPECT_FALSE (fs::exists (fs::symlink_status (from)));
        EXPECT_EQ (fs::symlink_status (to).type(), c.type);

        // Onto a name that is taken: nothing moves.
        c.make();
        // The entry is rebuilt at from, so the refusal must come back as EEXIST with both entries
        // still present and of the same type.
        EXPECT_EQ (orvik::renameWithoutReplacing (from.c_str(), to.c_str()), EEXIST);
        EXPECT_EQ (fs::symlink_status (from).type(), c.type);
        EXPECT_EQ (fs::symlink_status (to).type(), c.type);
        // remove_all clears both names, folders included, so the next case starts from an empty
        // pair.
        fs::remove_all (from);
        fs::remove_all (to);
    }
    EXPECT_EQ (contentOf (target), "kept");
    // Failures come back as the errno value itself: a source that does not exist gives ENOENT.
    EXPECT_EQ (orvik::renameWithoutReplacing ((folder / "missing").c_str(), to.c_str()), ENOENT);
    fs::remove_all (folder);
}
} // namespace
