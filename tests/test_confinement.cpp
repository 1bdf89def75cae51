// The confinement, made as the program makes it: in a process that has no
// other thread yet, which every thread it starts afterwards inherits. Built
// once as it runs on this kernel and once each with the ABI taken to be at
// most 6 and 2 (Debian 13's and 12's kernels). Each case confines a child
// process of its own, and the child sends back what its threads met.
#include "app/confinement.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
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

#ifndef TUDOD_CONFINE_ABI_LIMIT
#define TUDOD_CONFINE_ABI_LIMIT INT_MAX
#endif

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

// 0 where the device at path opens for writing, else errno.
int openForWriting(const char* path)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// 0 where a TCP connection to 127.0.0.1 at port is made, or refused by
// the loopback (nothing listens there), else errno.
int connectTcp(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = result == 0 || errno == ECONNREFUSED ? 0 : errno;
    ::close(fd);
    return error;
}

// A TCP listener on the loopback at a port the kernel picks; -1 where none.
int listenTcp(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return fd;
}

struct Outcome {
    tudod::Confinement confinement;
    int mainThread = -1;
    int waitingInRead = -1;
    long readResult = 0;
    int blockingSignals = -1;
    int startedByAThread = -1;
    int otherPort = -1;
    int displayPort = -1;
    int busPort = -1;
    int devNull = -1;
    int otherDevice = -1;
    int sharedMemory = -1;
    int dconfsFlag = -1;
    int besideDconfsFlag = -1;
    bool readsAndLists = false;
};

// In the child: the confinement, then threads as Qt's and GLib's wait, in a
// read, blocking every signal, and one that starts another.
Outcome confineThenStartThreads(const std::filesystem::path& folder)
{
    Outcome outcome;
    std::uint16_t display = 0;
    std::uint16_t bus = 0;
    const int displayListener = listenTcp(display);
    const int busListener = listenTcp(bus);
    int wake[2];
    if (displayListener < 0 || busListener < 0 || display <= 6000 || ::pipe(wake) != 0)
        return outcome;
    ::setenv("DISPLAY", ("127.0.0.1:" + std::to_string(display - 6000) + ".0").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("tcp:host=127.0.0.1,port=" + std::to_string(bus)).c_str(), 1);
    // A runtime folder where dconf keeps its flag, as a desktop has it.
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(runtime / "dconf");
    if (makeFile(runtime / "dconf" / "user") != 0 || makeFile(runtime / "dconf" / "other") != 0)
        return outcome;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    outcome.confinement = tudod::confineToReading();
    outcome.mainThread = makeFile(folder / "main");
    std::thread reader([&] {
        char byte = 0;
        outcome.readResult = ::read(wake[0], &byte, 1);
        outcome.waitingInRead = makeFile(folder / "reader");
    });
    std::atomic<bool> go{false};
    std::thread deaf([&] {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        while (!go)
            ::usleep(1000);
        outcome.blockingSignals = makeFile(folder / "deaf");
        std::thread started([&] { outcome.startedByAThread = makeFile(folder / "started"); });
        started.join();
        outcome.otherPort = connectTcp(1);
        outcome.displayPort = connectTcp(display);
        outcome.busPort = connectTcp(bus);
        outcome.devNull = openForWriting("/dev/null");
        outcome.otherDevice = openForWriting("/dev/zero");
        outcome.sharedMemory = makeFile("/dev/shm/tudod-confinement-" + std::to_string(::getpid()));
        outcome.dconfsFlag = openForWriting((runtime / "dconf" / "user").c_str());
        outcome.besideDconfsFlag = openForWriting((runtime / "dconf" / "other").c_str());
    });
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
    return outcome;
}

TEST(Confinement, MadeBeforeTheFirstThreadItHoldsForEveryThread)
{
    TempDir folder;
    folder.write("question.txt", "q\n");
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Outcome outcome = confineThenStartThreads(folder.path());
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

    EXPECT_LE(outcome.confinement.abi, TUDOD_CONFINE_ABI_LIMIT);
    EXPECT_EQ(outcome.confinement.threads, 1);
    EXPECT_EQ(tudod::processConfinement().abi, 0) << "the parent is not confined";
    EXPECT_EQ(outcome.mainThread, EACCES);
    EXPECT_EQ(outcome.waitingInRead, EACCES);
    EXPECT_EQ(outcome.readResult, 1);
    EXPECT_EQ(outcome.blockingSignals, EACCES);
    EXPECT_EQ(outcome.startedByAThread, EACCES);
    EXPECT_TRUE(outcome.readsAndLists);
    const bool tcp = outcome.confinement.abi >= 4;
    EXPECT_EQ(outcome.confinement.tcp, tcp);
    EXPECT_EQ(outcome.otherPort, tcp ? EACCES : 0);
    EXPECT_EQ(outcome.displayPort, 0) << "the display's port stays open";
    EXPECT_EQ(outcome.busPort, 0) << "the session bus's port stays open";
    EXPECT_EQ(outcome.devNull, 0);
    EXPECT_EQ(outcome.otherDevice, EACCES);
    EXPECT_EQ(outcome.sharedMemory, EACCES);
    EXPECT_EQ(outcome.dconfsFlag, 0);
    EXPECT_EQ(outcome.besideDconfsFlag, EACCES);
    for (const char* name : {"main", "reader", "deaf", "started"})
        EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
}

TEST(Confinement, TheSessionsTcpPorts)
{
    using Ports = std::vector<std::uint16_t>;
    struct Row {
        const char* name;
        const char* display;
        const char* bus;
        Ports ports;
    };
    const Row rows[] = {
        {"a local display and bus", ":0", "unix:path=/run/user/1000/bus", {}},
        {"ssh -X", "localhost:10.0", nullptr, {6010}},
        {"a thin client's display", "host:0", nullptr, {6000}},
        {"the screen number is not the port", "192.0.2.1:3.1", nullptr, {6003}},
        {"IPv6 in brackets", "[::1]:2", nullptr, {6002}},
        {"unix is the local socket", "unix:0", nullptr, {}},
        {"a protocol of tcp", "tcp/host:4", nullptr, {6004}},
        {"a protocol of unix", "unix/host:4", nullptr, {}},
        {"a socket's path", "/tmp/.X11-unix/X0", nullptr, {}},
        {"DECnet", "host::0", nullptr, {}},
        {"no number", "host:", nullptr, {}},
        {"beyond the last port", "host:60000", nullptr, {}},
        {"unset", nullptr, nullptr, {}},
        {"a bus over TCP", nullptr, "tcp:host=192.0.2.1,port=4321,family=ipv4", {4321}},
        {"a nonce-tcp bus, after a unix one", nullptr, "unix:path=/x;nonce-tcp:port=55,host=h,noncefile=/n", {55}},
        {"a bus port that is no number", nullptr, "tcp:host=h,port=12a", {}},
        {"both", "h:1", "tcp:host=h,port=7", {6001, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tudod::sessionTcpPorts(row.display, row.bus), row.ports);
    }
}

} // namespace
