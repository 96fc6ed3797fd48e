// Records every hook call of Check and Convert as one line of text, so that
// two runs can be compared call by call and a failure shows where they part.
#pragma once

#include <string>
#include <vector>

#include "model/references.h"
#include "model/sequence.h"

namespace brennick::test {

struct HookRecorder {
    std::vector<std::string> calls;

    ShowCountsHook ShowHook() {
        return [this](const ReferenceCounts& c) {
            calls.push_back("show " + std::to_string(c.Rocket) + " " + std::to_string(c.Bomb) +
                            " " + std::to_string(c.DropTank));
            return TotalOf(c);
        };
    }

    ConvertHooks Hooks() {
        return ConvertHooks{
            ShowHook(),
            [this](int position) { calls.push_back("progress " + std::to_string(position)); },
            [this] { calls.push_back("beep"); },
        };
    }
};

}  // namespace brennick::test
