#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "engine/EngineHost.h"
#include "engine/EntryTable.h"
#include "engine/MendMember.h"
// Callers of the pass often call its steps too.
#include "engine/ExtractMember.h"
#include "engine/MakeEntryFolders.h"

namespace qff {

// Where the formula body of a repaired package came from.
enum class FormulaSource {
    kOwn,      // the package's own content.xml, whole (or mended back to its CRC)
    kPartial,  // the package's content.xml, rebuilt from the part before its damage
    kDefault,  // the built-in empty formula document
};

// What shows that an own formula body is the original.
enum class FormulaProof {
    kNone,    // not the package's own (a rebuilt part or the default)
    kCrc,     // it passes the CRC-32 the package recorded
    kStream,  // no CRC-32 was left: its stream ran to its own end and it is a whole
              // formula document
};

// What ExtractEntries made of one package, for callers that report on a whole batch.
struct ExtractSummary {
    int salvaged = 0;  // rows of the table that were written into the folder
    int leftOut = 0;   // rows that left no file
    FormulaSource formula = FormulaSource::kDefault;
    FormulaProof proof = FormulaProof::kNone;
};

// Extracts every row of table from the package at package into folder (the per-file
// folder, which must exist and be a real folder of this user's: when it is a symbolic
// link nothing is written and the bar just runs to its end), in table order, so a
// later row with the same name replaces an earlier one when it can be written. A
// folder entry makes its folders only. A member the disk cannot hold is left out with
// a red log line: package + " " + entry name + " could not be written: not enough
// free space....". Any other member that office suites parse and that was left out as
// damaged is mended when its CRC-32 proves the original (MemberMender, within
// mendBudgets; it gives up when jobRunning, when given, drops to 0) and then counts as
// written. A content.xml extracted whole counts as the package's own only when its
// CRC-32 was known; one without it is taken back and judged like a broken one. When no
// content.xml member could be extracted whole, the last one whose stream breaks, is
// cut off, fails its CRC or had no CRC-32 is rebuilt from what is proven of it
// (SalvageFormula, within mendBudgets.formula), once; it gives up when jobRunning (when
// given) drops to 0. A body proven whole is the package's own formula (kOwn, with the
// proof that stood); a rebuilt part that is kept counts as salvaged and kPartial, one
// replaced by the default counts as neither. Then makes sure folder holds a usable
// content.xml (EnsureContentXml), a mimetype (EnsureMimetype) and a usable
// META-INF/manifest.xml (EnsureManifest). Log lines by outcome: a rebuilt part, the
// black line package + " content.xml is damaged; the formula is recovered up to the
// damage...."; an own body proven only by its stream, the black line package + "
// content.xml has no checksum left; the formula is kept whole, proven only by its own
// stream....";
// the default, the amber line package + " content.xml could not be recovered; the
// document gets an empty formula....". Moves the per-file bar through host: reset
// estimate, range 0..n, positions 0, then i after row i, then n. Never ends early; a
// member that cannot be salvaged simply leaves no file. Returns how many rows were
// written and left out (folder entries count as neither), and where the folder's
// content.xml came from. Worker thread.
//
// This one opens package once for all its rows; a pass that has just scanned it hands
// the scan's source to the one below instead, so the package is read once.
ExtractSummary ExtractEntries(const std::filesystem::path& folder,
                              const std::filesystem::path& package, const EntryTable& table,
                              EngineHost& host, const std::atomic<int>* jobRunning = nullptr,
                              const MendBudgets& mendBudgets = {});

// The same over a package already open; its log lines name package.Path().
ExtractSummary ExtractEntries(const std::filesystem::path& folder, const PackageSource& package,
                              const EntryTable& table, EngineHost& host,
                              const std::atomic<int>* jobRunning = nullptr,
                              const MendBudgets& mendBudgets = {});

}  // namespace qff
