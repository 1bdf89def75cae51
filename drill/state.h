// The drill state: what the handlers share, alive from start to exit.
// The application owns it; the window and the rules only borrow it.
#pragma once

#include "drill/round.h"

#include <cstdint>
#include <optional>
#include <string>

namespace drill {

// The crib pane's place and size, as the window reports them.
struct CribBounds {
    std::uint16_t Left = 0;
    std::uint16_t Top = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
};

struct DrillState {
    // Bare name of the current question file, as the file system spells it.
    std::string QuestionFileName;
    std::uint16_t SecondsLeft = 0;
    // 64 bits, so that no learner can ever make a tally wrap.
    std::uint64_t YesCount = 0;
    std::uint64_t NoCount = 0;
    CribBounds SavedCribBounds;
    // Drilling in rounds (--round); none for a plain start.
    std::optional<Round> round;
};

} // namespace drill
