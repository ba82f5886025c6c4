#include "engine/FormulaPrefix.h"

#include <algorithm>
#include <vector>

#include "engine/PrefixWalk.h"

namespace qff {

using FenceRange = PrefixWalk::FenceRange;
using Mark = PrefixWalk::Mark;
using OpenElement = PrefixWalk::OpenElement;

std::optional<std::string> RebuildFormulaPrefix(std::string_view bytes,
                                                const FormulaRebuildRules& rules) {
    PrefixWalk walk(bytes, rules);
    if (!walk.Run()) {
        return std::nullopt;
    }
    const Mark mark = walk.Kept();
    if (mark.tokens == 0 || (mark.depth == 0 && !mark.rootClosed)) {
        return std::nullopt;
    }
    // The elements open at the mark. When it is the walk's last one, they are the first
    // of those open now: since then only a token element was opened (with whatever it
    // holds), and anything else would have moved the mark. Otherwise walking the kept
    // bytes again ends exactly there.
    const std::string_view kept = bytes.substr(0, mark.offset);
    std::optional<PrefixWalk> again;
    const std::vector<OpenElement>* open = &walk.Open();
    if (!walk.KeptIsLast()) {
        FormulaRebuildRules anyDepth = rules;
        anyDepth.deepest = SIZE_MAX;
        again.emplace(kept, anyDepth);
        if (!again->Run()) {
            return std::nullopt;
        }
        open = &again->Open();
    }
    if (open->size() < mark.depth) {
        return std::nullopt;
    }
    // An opening fence of a row that is cut before its closing one is left out: the
    // office suite would show it again on the row's right, mirrored, where the user's
    // closing bracket was lost.
    std::vector<FenceRange> unanswered;
    for (std::size_t k = 0; k < mark.depth; ++k) {
        const std::vector<FenceRange>& fences = (*open)[k].openFences;
        unanswered.insert(unanswered.end(), fences.begin(), fences.end());
    }
    if (unanswered.size() >= mark.tokens) {
        return std::nullopt;
    }
    std::sort(unanswered.begin(), unanswered.end(),
              [](const FenceRange& a, const FenceRange& b) { return a.from < b.from; });
    std::string document(walk.Head());
    std::size_t from = std::min(walk.DeclarationEnd(), kept.size());
    for (const FenceRange& fence : unanswered) {
        document.append(kept.substr(from, fence.from - from));
        from = fence.to;
    }
    document.append(kept.substr(from));
    for (std::size_t k = mark.depth; k > 0; --k) {
        document += "</";
        document += (*open)[k - 1].name;
        document += ">";
    }
    return document;
}

}  // namespace qff
