// The thread-by-thread confinement that kernels before Landlock ABI 8 need
// (Debian 12's and 13's), built here with the ABI taken to be at most 6, so
// that it runs on every kernel. Each case confines a child process of its
// own, and the child sends back what its threads met.
#include "app/confinement.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// 0 where a new file at path is made, else errno.
int makeFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// 0 where a TCP connection to 127.0.0.1, port 1, is refused by the
// loopback (nothing listens there) or made, else errno.
int connectTcp()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(1);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = result == 0 || errno == ECONNREFUSED ? 0 : errno;
    ::close(fd);
    return error;
}

struct Outcome {
    tudod::Confinement confinement;
    int mainThread = -1;
    int waitingInRead = -1;
    long readResult = 0;
    int blockingSignals = -1;
    int sleeping = -1;
    int tcp = -1;
    int startedAfter = -1;
    bool readsAndLists = false;
};

// In the child: threads that started before the confinement, each waiting
// in its own way, one that blocks every signal, and one started after.
Outcome confineWithThreads(const std::filesystem::path& folder)
{
    Outcome outcome;
    int wake[2];
    if (::pipe(wake) != 0)
        return outcome;
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::thread reader([&] {
        ++ready;
        char byte = 0;
        // The signal that confines this thread interrupts the read, which
        // must go on as if nothing happened.
        outcome.readResult = ::read(wake[0], &byte, 1);
        outcome.waitingInRead = makeFile(folder / "reader");
    });
    std::thread deaf([&] {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        ++ready;
        while (!go)
            ::usleep(1000);
        outcome.blockingSignals = makeFile(folder / "deaf");
    });
    std::thread sleeper([&] {
        ++ready;
        while (!go)
            ::usleep(1000);
        outcome.sleeping = makeFile(folder / "sleeper");
        outcome.tcp = connectTcp();
    });
    while (ready < 3)
        ::usleep(1000);
    ::usleep(50'000);

    outcome.confinement = tudod::confineToReading();
    outcome.mainThread = makeFile(folder / "main");
    std::thread later([&] { outcome.startedAfter = makeFile(folder / "later"); });
    later.join();
    DIR* listing = ::opendir(folder.c_str());
    const int file = ::open((folder / "question.txt").c_str(), O_RDONLY);
    char first = 0;
    outcome.readsAndLists = listing != nullptr && file >= 0 && ::read(file, &first, 1) == 1 && first == 'q';
    if (listing != nullptr)
        ::closedir(listing);
    if (file >= 0)
        ::close(file);

    go = true;
    const char byte = 1;
    if (::write(wake[1], &byte, 1) != 1)
        outcome.readResult = -2;
    reader.join();
    deaf.join();
    sleeper.join();
    return outcome;
}

TEST(Confinement, EveryThreadIsAskedInTurnAndNothingIsMade)
{
    TempDir folder;
    folder.write("question.txt", "q\n");
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Outcome outcome = confineWithThreads(folder.path());
        const bool sent = ::write(channel[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    Outcome outcome;
    const bool received = ::read(channel[0], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (outcome.confinement.abi == 0)
        GTEST_SKIP() << "this kernel has no Landlock";

    EXPECT_LE(outcome.confinement.abi, 6);
    EXPECT_EQ(outcome.mainThread, EACCES);
    EXPECT_EQ(outcome.waitingInRead, EACCES);
    EXPECT_EQ(outcome.readResult, 1) << "the interrupted read did not go on";
    EXPECT_EQ(outcome.sleeping, EACCES);
    EXPECT_EQ(outcome.startedAfter, EACCES);
    EXPECT_EQ(outcome.tcp, outcome.confinement.abi >= 4 ? EACCES : 0);
    EXPECT_EQ(outcome.confinement.tcp, outcome.confinement.abi >= 4);
    EXPECT_TRUE(outcome.readsAndLists);
    // A thread that blocks the signal cannot be asked, and is told as such.
    EXPECT_EQ(outcome.confinement.unreached, 1);
    EXPECT_EQ(outcome.blockingSignals, 0);
    for (const char* name : {"main", "reader", "sleeper", "later"})
        EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
}

} // namespace
