// The fonts the window names, for a Linux desktop.
#pragma once

namespace tudod {

// Where Debian's fonts-wine puts its "MS Sans Serif".
inline constexpr const char* kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// Loads the window's "MS Sans Serif" from msSansSerifFile and maps the other
// fonts it names onto ones with the same metrics. Changes process-wide
// tables, so it runs once, where the application starts, before any window
// is made; later calls do nothing. The file is a test hook: a test names a
// missing one to see the fallback.
void setUpFonts(const char* msSansSerifFile = kMsSansSerifFile);

} // namespace tudod
