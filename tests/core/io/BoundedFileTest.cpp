#include "core/io/BoundedFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Small files read whole but never past their bound, whatever size they state: a FIFO, /dev/zero and
// a growing file state 0 (reading /dev/zero as a state once ran to 2 GB and crashed).

namespace
{
using FileStatus = BoundedFile::Result::Status;

struct BoundedFolder
{
    BoundedFolder()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("mirvane-bounded-" + juce::Uuid().toString()))
    {
        dir.createDirectory();
    }
    ~BoundedFolder() { dir.deleteRecursively(); }
    juce::File dir;
};

/** A FIFO whose writer (a thread) opens it, writes text and closes it. */
struct WrittenFifo
{
    WrittenFifo (const juce::File& f, std::string t)
        : file (f)
        , text (std::move (t))
    {
        EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        writer = std::thread (
            [this]
            {
                const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY);
                for (size_t done = 0; fd >= 0 && done < text.size();)
                {
                    const auto n = ::write (fd, text.data() + done, text.size() - done);
                    if (n <= 0)
                        break; // the reader stopped reading
                    done += (size_t) n;
                }
                if (fd >= 0)
                    ::close (fd);
            });
    }
    ~WrittenFifo() { writer.join(); }

    juce::File file;
    std::string text;
    std::thread writer;
};
} // namespace

TEST (BoundedFile, ReadsUpToItsBoundAndRefusesMore)
{
    BoundedFolder folder;
    const auto exact = folder.dir.getChildFile ("exact"), over = folder.dir.getChildFile ("over");
    ASSERT_TRUE (exact.replaceWithText (std::string (100, 'a')));
    ASSERT_TRUE (over.replaceWithText (std::string (101, 'a')));

    const auto read = BoundedFile::read (exact, 100);
    EXPECT_EQ (read.status, FileStatus::ok);
    EXPECT_EQ (read.bytes, std::string (100, 'a'));

    const auto refused = BoundedFile::read (over, 100);
    EXPECT_EQ (refused.status, FileStatus::tooLarge);
    EXPECT_EQ (refused.statedSize, 101);

    EXPECT_EQ (BoundedFile::read (juce::File ("/dev/zero"), 65536).status, FileStatus::tooLarge);
    EXPECT_EQ (BoundedFile::read (folder.dir, 100).status, FileStatus::missing);
    EXPECT_EQ (BoundedFile::read (folder.dir.getChildFile ("none"), 100).status, FileStatus::missing);
    EXPECT_EQ (BoundedFile::read (juce::File ("/dev/null"), 100).status, FileStatus::ok);
}

// A FIFO is read as its writer writes it (as `--scl <(...)` gives it), and bounded the same way.
TEST (BoundedFile, FifosAreReadAndBounded)
{
    BoundedFolder folder;
    {
        WrittenFifo fifo (folder.dir.getChildFile ("scale.scl"), "Rast\n 1\n 2/1\n");
        const auto read = BoundedFile::read (fifo.file, 100);
        EXPECT_EQ (read.status, FileStatus::ok);
        EXPECT_EQ (read.bytes, "Rast\n 1\n 2/1\n");
    }
    {
        // The writer finds the FIFO closed under it: an error, not a signal that ends the test.
        const auto previous = std::signal (SIGPIPE, SIG_IGN);
        {
            WrittenFifo fifo (folder.dir.getChildFile ("endless.scl"), std::string (1 << 20, '!'));
            EXPECT_EQ (BoundedFile::read (fifo.file, 65536).status, FileStatus::tooLarge);
        }
        std::signal (SIGPIPE, previous);
    }
}
