#include "app/bare_session.h"

#include <cstdlib>
#include <sys/stat.h>

namespace tudod {
namespace {

bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

} // namespace

std::string sessionBusInPlace(const char* address, const char* runtimeDir)
{
    if (isSet(address))
        return {};
    // Where libdbus looks for the user's bus when no address is given.
    if (isSet(runtimeDir)) {
        struct stat st = {};
        const std::string socket = std::string(runtimeDir) + "/bus";
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return {};
    }
    // libdbus's own word for no bus: it neither connects nor starts one.
    return "disabled:";
}

std::string gsettingsBackendInPlace(const char* backend, const char* runtimeDir)
{
    if (isSet(backend))
        return {};
    // Without a runtime folder dconf would keep it among the user's caches.
    if (isSet(runtimeDir)) {
        struct stat st = {};
        const std::string flag = std::string(runtimeDir) + "/dconf/user";
        if (::stat(flag.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return {};
    }
    return "memory";
}

void keepBareSessionUnwritten()
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const std::string address = sessionBusInPlace(std::getenv("DBUS_SESSION_BUS_ADDRESS"), runtimeDir);
    if (!address.empty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    const std::string backend = gsettingsBackendInPlace(std::getenv("GSETTINGS_BACKEND"), runtimeDir);
    if (!backend.empty())
        ::setenv("GSETTINGS_BACKEND", backend.c_str(), 1);
    // Qt's stand-in runtime folder is TMPDIR/runtime-USER, made at once;
    // in /proc nothing can be made, so Qt finds no runtime folder and goes
    // on without one. The program makes no temporary file of its own.
    if (!isSet(runtimeDir))
        ::setenv("TMPDIR", "/proc", 1);
}

} // namespace tudod
