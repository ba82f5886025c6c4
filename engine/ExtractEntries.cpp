#include "engine/ExtractEntries.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>

#include "engine/EnsureContentXml.h"
#include "engine/EnsureManifest.h"
#include "engine/EnsureMimetype.h"
#include "engine/FileServices.h"
#include "engine/MendMember.h"
#include "engine/RepairWorkspace.h"
#include "engine/SalvageFormula.h"

namespace qff {

namespace {

// Whether EnsureContentXml will keep the content.xml that extraction left in folder.
bool HasOwnContentXml(const std::filesystem::path& folder) {
    struct stat info {};
    const std::filesystem::path path = folder / "content.xml";
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) >= DefaultContentXml().size();
}

// Outcomes after which what is left of a formula body is still worth rebuilding.
bool MayHoldPartOfFormula(MemberOutcome outcome) {
    return outcome == MemberOutcome::kStreamDamaged || outcome == MemberOutcome::kCrcMismatch ||
           outcome == MemberOutcome::kPastEnd || outcome == MemberOutcome::kImpossibleSize;
}

}  // namespace

ExtractSummary ExtractEntries(const std::filesystem::path& folder,
                              const std::filesystem::path& package, const EntryTable& table,
                              EngineHost& host, const std::atomic<int>* jobRunning,
                              const MendBudgets& mendBudgets) {
    PackageSource source;
    source.Open(package);
    return ExtractEntries(folder, source, table, host, jobRunning, mendBudgets);
}

ExtractSummary ExtractEntries(const std::filesystem::path& folder, const PackageSource& source,
                              const EntryTable& table, EngineHost& host,
                              const std::atomic<int>* jobRunning, const MendBudgets& mendBudgets) {
    const std::filesystem::path& package = source.Path();
    ExtractSummary summary;
    summary.leftOut = static_cast<int>(std::min<std::size_t>(table.size(), INT_MAX));
    const std::size_t count = table.size();
    const auto position = [](std::size_t i) {
        return static_cast<int>(std::min<std::size_t>(i, INT_MAX));
    };
    host.ResetFileEstimate();
    host.SetFileRange(position(count));
    host.SetFilePosition(0);
    // A folder that was swapped for a link (or is not ours) is never written into:
    // everything would land wherever the link points.
    if (!IsOwnFolder(folder)) {
        host.SetFilePosition(position(count));
        return summary;
    }
    const std::filesystem::path formulaPath = folder / "content.xml";
    const auto stopped = [jobRunning] {
        return jobRunning != nullptr && jobRunning->load(std::memory_order_relaxed) == 0;
    };
    MemberMender mender(source, stopped, mendBudgets);
    bool formulaWhole = false;                // a content.xml member was extracted whole
    const EntryRow* brokenFormula = nullptr;  // the last one that broke mid-way
    for (std::size_t i = 0; i < count; ++i) {
        std::filesystem::path output;
        MakeEntryFolders(folder, table[i].name, output, host);
        if (IsFolderEntryName(table[i].name)) {
            // A folder entry only makes folders: neither salvaged nor left out.
            --summary.leftOut;
        } else if (!output.empty() && NoLinksBelow(folder, output.parent_path())) {
            // A folder that something else made into a link is never written through.
            const bool formula = output == formulaPath;
            // A formula body proven whole is never replaced by a later one that nothing
            // proves: that one is judged (and left out) without being written.
            const bool unproven = formula && !table[i].entry.crcKnown;
            MemberOutcome outcome = unproven && formulaWhole
                                        ? MemberOutcome::kCrcMismatch
                                        : ExtractMember(source, output, table[i].entry);
            if (!formula) {
                outcome = mender.Mend(output, table[i].entry, outcome);
            }
            if (unproven && outcome == MemberOutcome::kWritten) {
                // Nothing proves it yet: the salvage judges it as it judges a broken one.
                std::error_code ignored;
                std::filesystem::remove(output, ignored);
                outcome = MemberOutcome::kCrcMismatch;
            }
            if (outcome == MemberOutcome::kWritten) {
                ++summary.salvaged;
                --summary.leftOut;
                formulaWhole = formulaWhole || formula;
                if (table[i].entry.foundInside) {
                    host.AppendLogLine(package.string() + " " + table[i].name +
                                           " lay inside the damaged data of the member before "
                                           "it and is recovered whole....\r\n",
                                       kLogBlack);
                }
            } else if (outcome == MemberOutcome::kNoSpace) {
                host.AppendLogLine(package.string() + " " + table[i].name +
                                       " could not be written: not enough free space....\r\n",
                                   kLogRed);
            } else if (formula && MayHoldPartOfFormula(outcome)) {
                brokenFormula = &table[i];
            }
        }
        host.SetFilePosition(position(i));
    }
    // Only when no whole formula body came through is a broken one rebuilt, once. A
    // body proven whole is the package's own; a rebuilt part counts only when it is
    // kept (a body shorter than the default is replaced by it).
    SalvagedFormula rebuilt = SalvagedFormula::kNothing;
    if (!formulaWhole && brokenFormula != nullptr) {
        rebuilt =
            SalvageFormula(source, formulaPath, brokenFormula->entry, stopped, mendBudgets.formula);
    }
    if (HasOwnContentXml(folder)) {
        if (rebuilt != SalvagedFormula::kNothing) {
            ++summary.salvaged;
            --summary.leftOut;
        }
        summary.formula =
            rebuilt == SalvagedFormula::kPartial ? FormulaSource::kPartial : FormulaSource::kOwn;
        summary.proof = rebuilt == SalvagedFormula::kPartial       ? FormulaProof::kNone
                        : rebuilt == SalvagedFormula::kWholeStream ? FormulaProof::kStream
                                                                   : FormulaProof::kCrc;
    }
    EnsureContentXml(folder);
    EnsureMimetype(folder);
    EnsureManifest(folder);
    if (summary.formula == FormulaSource::kPartial) {
        host.AppendLogLine(package.string() +
                               " content.xml is damaged; the formula is recovered up to the "
                               "damage....\r\n",
                           kLogBlack);
    } else if (summary.proof == FormulaProof::kStream) {
        host.AppendLogLine(package.string() +
                               " content.xml has no checksum left; the formula is kept whole, "
                               "proven only by its own stream....\r\n",
                           kLogBlack);
    } else if (summary.formula == FormulaSource::kDefault) {
        host.AppendLogLine(package.string() +
                               " content.xml could not be recovered; the document gets an empty "
                               "formula....\r\n",
                           kLogAmber);
    }
    host.SetFilePosition(position(count));
    return summary;
}

}  // namespace qff
