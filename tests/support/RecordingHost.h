/*
 * Stands in for the engine's host and stores each call in call order. Log lines keep their colour,
 * and messages keep their text and style. Progress calls become short strings. Every message is
 * answered with kIdOk.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/EngineHost.h"

namespace qff::test {

// Records every call the engine makes on its host.
class RecordingHost : public EngineHost {
  public:
    struct Line {
        std::string text;
        ColorRef colour;
    };
    void AppendLogLine(const std::string& text, ColorRef colour) override {
        lines.push_back({text, colour});
    }
    int ShowAppMessage(const std::string& text, unsigned style) override {
        notices.push_back(text);
        styles.push_back(style);
        return kIdOk;
    }
    void ResetFileEstimate() override { progress.push_back("reset"); }
    void SetFileRange(int upper) override { progress.push_back("range " + std::to_string(upper)); }
    // Positions are stored as bare numbers beside "reset" and "range N". Example: SetFileRange(5)
    // then SetFilePosition(3) records "range 5", "3".
    void SetFilePosition(int position) override { progress.push_back(std::to_string(position)); }

    std::vector<Line> lines;
    std::vector<std::string> notices;
    std::vector<std::string> progress;
    std::vector<unsigned> styles;
};

}  // namespace qff::test
