// Where the threads a test starts come to be: refused, as on a system out
// of threads, or held at their start until the test opens the gate, as a
// share holds a read. Stands in for the C library's pthread_create in the
// test's executable; a sanitizer's runtime, which has its own there, leaves
// it out (ThreadGate::kCanGate). Included by one source of an executable.
#pragma once

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TUDOD_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TUDOD_TEST_SANITIZED 1
#endif
#endif

struct ThreadGate {
    enum class Mode { Open, Refuse, Held };
#ifdef TUDOD_TEST_SANITIZED
    static constexpr bool kCanGate = false;
#else
    static constexpr bool kCanGate = true;
#endif

    static ThreadGate& get()
    {
        static ThreadGate gate;
        return gate;
    }

    // Threads started from here on are refused or held; Open lets the held
    // ones go.
    void set(Mode mode)
    {
        const std::lock_guard lock(mutex);
        this->mode = mode;
        if (mode == Mode::Open)
            opened.notify_all();
    }

    void waitWhileHeld()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return mode != Mode::Held; });
    }

    int startedSince(int before)
    {
        const std::lock_guard lock(mutex);
        return started - before;
    }
    int startedSoFar()
    {
        const std::lock_guard lock(mutex);
        return started;
    }

    std::mutex mutex;
    std::condition_variable opened;
    Mode mode = Mode::Open;
    // Threads started, refused ones left out.
    int started = 0;
};

#ifndef TUDOD_TEST_SANITIZED
namespace thread_gate {
struct Start {
    void* (*routine)(void*);
    void* argument;
};

inline void* heldStart(void* start)
{
    const Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    ThreadGate::get().waitWhileHeld();
    return s.routine(s.argument);
}
} // namespace thread_gate

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    ThreadGate& gate = ThreadGate::get();
    ThreadGate::Mode mode;
    {
        const std::lock_guard lock(gate.mutex);
        mode = gate.mode;
        if (mode != ThreadGate::Mode::Refuse)
            ++gate.started;
    }
    if (mode == ThreadGate::Mode::Refuse)
        return EAGAIN;
    if (mode == ThreadGate::Mode::Open)
        return real(thread, attributes, routine, argument);
    auto* start = new thread_gate::Start{routine, argument};
    const int failure = real(thread, attributes, thread_gate::heldStart, start);
    if (failure != 0)
        delete start;
    return failure;
}
#endif
