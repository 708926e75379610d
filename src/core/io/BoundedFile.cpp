#include "core/io/BoundedFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Descriptor
{
    explicit Descriptor (int f)
        : fd (f)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    int fd;
};
} // namespace

BoundedFile::Result BoundedFile::read (const juce::File& file, size_t maxBytes)
{
    Result result;
    const auto path = file.getFullPathName().toStdString();
    struct stat info
    {
    };
    if (::stat (path.c_str(), &info) != 0 || S_ISDIR (info.st_mode))
    {
        result.status = Result::Status::missing;
        return result;
    }
    const bool regular = S_ISREG (info.st_mode);
    if (regular)
        result.statedSize = (long long) info.st_size;

    Descriptor in (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0)
        return result;

    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        if (!regular)
        {
            // A pipe or a device: wait for data (or for the writer to close), but not for ever. A FIFO
            // that never had a writer reads as ended without this.
            pollfd waiting{in.fd, POLLIN, 0};
            const int ready = ::poll (&waiting, 1, idleSeconds * 1000);
            if (ready == 0 || (ready < 0 && errno != EINTR))
                return result;
            if (ready < 0)
                continue;
        }
        const size_t want = std::min (sizeof buffer, maxBytes + 1 - bytes.size());
        const auto got = ::read (in.fd, buffer, want);
        if (got == 0)
            break; // the end (of a pipe: its writer closed it)
        if (got < 0)
        {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return result;
        }
        bytes.append (buffer, (size_t) got);
        if (bytes.size() > maxBytes)
        {
            result.status = Result::Status::tooLarge;
            return result;
        }
    }
    result.status = Result::Status::ok;
    result.bytes = std::move (bytes);
    return result;
}
