// The fonts the window names, for a Linux desktop.
#pragma once

namespace tudod {

// Maps the window's fonts onto ones with the same metrics. Changes a
// process-wide table, so it runs once, where the application starts, before
// any window is made; later calls do nothing.
void setUpFonts();

} // namespace tudod
