// The drill's rules: drill start, posing a question, the countdown tick, the
// crib reveal and judging. Each method is the body of the window handler of
// the same name; errors leave it as exceptions (drill::Error) for the
// window's error box. The crib pane's zoom (Memo2DblClick) has no rule here:
// it only moves a control, and is the window's alone.
#pragma once

#include "drill/question_file.h"
#include "drill/state.h"
#include "drill/window_ops.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace drill {

// Milliseconds since midnight, universal time: the random seed.
std::uint32_t millisecondsSinceMidnightUtc();

// Rounded to the nearest whole number, an exact half up; total must not be 0.
std::uint64_t roundedPercentage(std::uint64_t yes, std::uint64_t total) noexcept;

class Drill {
public:
    using SeedClock = std::function<std::uint32_t()>;
    // Opens a question file by its bare name; tests put failing sources here.
    using Opener = std::function<std::unique_ptr<ByteSource>(const std::string&)>;

    static std::unique_ptr<ByteSource> openQuestionFile(const std::string& fileName);

    Drill(DrillState& state, WindowOps& window, SeedClock seedClock = millisecondsSinceMidnightUtc,
          Opener opener = openQuestionFile);

    void FormActivate();
    void ScrollBar1Change();
    void feltesz(const std::string& fileName);
    void Button1Click();
    void FileListBox1DblClick();
    void Timer1Timer();
    void Button2Click();
    void Button3Click();

private:
    DrillState& state_;
    WindowOps& window_;
    SeedClock seedClock_;
    Opener opener_;
    std::mt19937 random_;
};

} // namespace drill
