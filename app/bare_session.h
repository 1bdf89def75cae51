// A session without a D-Bus session bus or a runtime folder (ssh -X, a bare
// X session, su). Without a bus, libdbus would start one through the X
// display with dbus-launch, which writes ~/.dbus/session-bus/ and leaves a
// dbus-daemon running after the program has ended; without
// XDG_RUNTIME_DIR, Qt makes /tmp/runtime-USER as it starts, to look for a
// sandbox's file in it. The program writes nothing and leaves nothing
// behind, so it tells libdbus that there is no bus and gives Qt a temporary
// folder in which no runtime folder can be made. Where the session has
// them, nothing changes. Accessibility needs the bus, and is off without.
#pragma once

#include <string>

namespace tudod {

// The bus address to use in place of the session's, or none (empty) to
// keep the session's own: "disabled:" when neither the address nor a bus
// in the runtime folder is there. Either may be null.
std::string sessionBusInPlace(const char* address, const char* runtimeDir);

// The GSettings back end to use in place of the session's, or none (empty):
// "memory" where the session has no dconf flag file (RUNTIME_DIR/dconf/user)
// and the learner chose no back end. Each GSettings reader opens that file
// to hear of changes, and makes it where the desktop has not; GTK reads its
// settings so on Wayland, for Qt's GTK theme. Confined, the program can
// make nothing, and dconf would print its complaint dozens of times.
std::string gsettingsBackendInPlace(const char* backend, const char* runtimeDir);

// Sets the environment so; before Qt, and before any thread that reads it.
void keepBareSessionUnwritten();

} // namespace tudod
