// The widths the window's captioned labels were drawn with.
#pragma once

#include <utility>

inline constexpr std::pair<const char*, int> kDrawnLabelWidths[] = {{"Label1", 38}, {"Label2", 78},  {"Label3", 74},
                                                                    {"Label4", 49}, {"Label5", 165}, {"Label7", 78},
                                                                    {"Label9", 24}, {"Label10", 25}, {"Label11", 11}};
