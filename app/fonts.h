// The fonts the window names, for a Linux desktop.
#pragma once

#include <thread>

namespace tudod {

// fontconfig's initialisation (its configuration and its caches of the
// system's fonts, a few milliseconds of the start) on a thread of its own,
// while the start does its own work before Qt's. Qt's set-up changes the
// environment and the locale, which fontconfig reads: join() comes before
// the QApplication is made, so the two never overlap. Started after the
// confinement, as every thread is. Leaving the scope joins it too.
class FontconfigStart {
public:
    FontconfigStart();
    ~FontconfigStart();
    FontconfigStart(const FontconfigStart&) = delete;
    FontconfigStart& operator=(const FontconfigStart&) = delete;

    void join();

private:
    std::thread thread_;
};

// Where Debian's fonts-wine puts its "MS Sans Serif".
inline constexpr const char* kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// Loads the window's "MS Sans Serif" from msSansSerifFile and maps the other
// fonts it names onto ones with the same metrics. Changes process-wide
// tables, so it runs once, where the application starts, before any window
// is made; later calls do nothing. The file is a test hook: a test names a
// missing one to see the fallback.
void setUpFonts(const char* msSansSerifFile = kMsSansSerifFile);

} // namespace tudod
