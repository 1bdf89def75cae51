// The window's icon, from the program's resources.
#pragma once

namespace tudod {

// Sets the application's window icon, the file the desktop entry's icon is
// installed from. Once the application exists.
void setUpWindowIcon();

} // namespace tudod
