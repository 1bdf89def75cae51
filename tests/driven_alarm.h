// The busy sign's clock for BackgroundReads, driven by the test: time
// stands still until the test moves it, counted from each read's start.
#pragma once

#include "ui/background_reads.h"

#include <chrono>
#include <functional>
#include <vector>

struct DrivenAlarm {
    struct Set {
        std::chrono::milliseconds at;
        std::function<void()> then;
    };
    std::vector<Set> set;

    BackgroundReads::Alarm alarm()
    {
        return [this](std::chrono::milliseconds after, std::function<void()> then) {
            set.push_back({after, std::move(then)});
        };
    }
    void advanceTo(std::chrono::milliseconds now)
    {
        for (auto it = set.begin(); it != set.end();) {
            if (it->at > now) {
                ++it;
                continue;
            }
            const std::function<void()> then = std::move(it->then);
            it = set.erase(it);
            then();
        }
    }
};
