#include "drill/folder.h"

#include "drill/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace drill {

Descriptor::~Descriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor workingFolder()
{
    return Descriptor(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

void QuestionFolder::hold(Descriptor folder)
{
    {
        const std::lock_guard lock(mutex_);
        working_ = false;
        std::swap(folder_, folder);
    }
    // The one held before is closed here, outside the lock.
}

void QuestionFolder::close()
{
    hold(Descriptor());
}

Descriptor QuestionFolder::duplicate() const
{
    int fd = -1;
    int failure = EBADF;
    {
        const std::lock_guard lock(mutex_);
        if (working_)
            fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        else if (folder_)
            fd = ::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0 && (working_ || folder_))
            failure = errno;
    }
    if (fd < 0)
        throw InOutError(failure);
    return Descriptor(fd);
}

int QuestionFolder::held() const
{
    const std::lock_guard lock(mutex_);
    return folder_.get();
}

} // namespace drill
