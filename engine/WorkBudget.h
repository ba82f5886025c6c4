#pragma once

#include <algorithm>
#include <cstdint>

namespace qff {

// What a search for the original of a damaged body may still do, counted in steps of
// work, never in time: the same input gets the same search, and so the same result,
// on any machine, under any load. A step is about one byte through a decoder (what
// each search counts as a step is said where it spends them). A plain value: copy it
// to give a search a budget of its own, pass it by reference to let a search draw on
// it. No search looks at the clock, not even as a safety net: a limit in time that
// could fire would make the result hang on the machine's load again, and every search
// is bounded by its steps and by the sizes it refuses (kLargestResumedMember,
// kMostGapProofs), so no input can keep one going. Any thread; one object is not
// shared between threads.
class WorkBudget {
  public:
    constexpr WorkBudget() = default;
    constexpr explicit WorkBudget(std::uint64_t steps) : given_(steps), left_(steps) {}

    // Takes steps from what is left: true when they were there; otherwise false, and
    // nothing is left (the search that asked stops there).
    constexpr bool Spend(std::uint64_t steps) {
        if (steps > left_) {
            left_ = 0;
            return false;
        }
        left_ -= steps;
        return true;
    }

    constexpr bool Spent() const { return left_ == 0; }
    constexpr std::uint64_t Left() const { return left_; }
    // What was taken, a refused Spend included (it took all that was left).
    constexpr std::uint64_t Used() const { return given_ - left_; }

    // A budget of its own of at most most steps of what is left here; the caller takes
    // back what it used (Spend(part.Used())).
    constexpr WorkBudget Part(std::uint64_t most) const {
        return WorkBudget(std::min(left_, most));
    }

  private:
    std::uint64_t given_ = 0;
    std::uint64_t left_ = 0;
};

}  // namespace qff
