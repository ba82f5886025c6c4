/*
 * Builds the expected log blocks that job tests compare against, and a JobScenario that sets up
 * one test's files and runs repair and save passes on them. A test calls List for each file, which
 * writes it under the scenario's temporary folder and adds a row to the view. Repair and Save then
 * build a job from the params and the view's current request. Params point at the scenario's own
 * view and running flag, so every pass reports into that view. made_ keeps the members of each
 * package List built, so MembersOf can give them back later.
 */
#include "JobScenario.h"

#include <memory>

#include "jobs/RepairJob.h"
#include "jobs/SaveJob.h"

namespace qff::test {

namespace fs = std::filesystem;

namespace {

const ColorRef kBlack = 0x000000;
const ColorRef kGreen = 0x009900;
const ColorRef kRed = 0x0000FF;
// Closes every per-file block.
const std::string kStars =
    "*************************************************************************************\r\n";
// Closes a whole pass, followed by an empty line.
const std::string kUnderscores =
    "________________________________________________________________\r\n\r\n";

}  // namespace

// Blocks are meant to be joined with Append into a whole expected log. LogLine compares text and
// colour with ==, so each text must match the logged line exactly. Example: RepairedLines(p) gives
// six lines: open, extracted, closed, preview, Repaired in green, then the stars.
std::vector<LogLine> RepairedLines(const std::string& p, bool emptyFormula) {
    std::vector<LogLine> lines = {{p + " file is open....\r\n", kBlack},
                                  {p + " file is extracted....\r\n", kBlack},
                                  {p + " file is closed....\r\n", kBlack}};
    // The amber line goes between the closed and preview lines, which makes seven lines in all.
    if (emptyFormula) {
        lines.push_back({p + " content.xml could not be recovered; the document gets an empty "
                             "formula....\r\n",
                         kLogAmber});
    }
    lines.push_back({p + " preview of file is available....\r\n", kBlack});
    lines.push_back({p + "  Repaired....\r\n", kGreen});
    lines.push_back({kStars, kBlack});
    return lines;
}

std::vector<LogLine> ExtractionFailedLines(const std::string& p) {
    return {{p + " extraction of file failed....\r\n", kBlack}};
}

std::vector<LogLine> RepairStoppedLines(const std::string& p) {
    return {{p + " file is not extracting as process has been stop by the user.... \r\n", kBlack},
            {p + " not Repaired....\r\n", kRed},
            {kStars, kBlack}};
}

std::vector<LogLine> RepairEndLines() {
    return {{"Repairing process completed....\r\n", kBlack}, {kUnderscores, kBlack}};
}

// Any media value other than 1 or 2 adds no middle line. Example: SavedLines(p, 0) gives three
// lines: starts, done in green, then the stars.
std::vector<LogLine> SavedLines(const std::string& p, int media) {
    std::vector<LogLine> lines = {{p + " saving of file starts....\r\n", kBlack}};
    if (media == 1) {
        lines.push_back({p + " Media extration is done....\r\n", kBlack});
    } else if (media == 2) {
        lines.push_back({p + " no media content is present in the file....\r\n", kBlack});
    }
    lines.push_back({p + " saving of file done....\r\n", kGreen});
    lines.push_back({kStars, kBlack});
    return lines;
}

std::vector<LogLine> SaveFailedLines(const std::string& p) {
    return {{p + " saving of file starts....\r\n", kBlack},
            {p + " saving of file failed....\r\n", kRed},
            {kStars, kBlack}};
}

// Unlike the other save blocks, this one has no "starts" line: one red line and then the stars.
std::vector<LogLine> NotRepairedSaveLines(const std::string& p) {
    return {{p + " cannot be saved,as it is not Repaired.\r\n", kRed}, {kStars, kBlack}};
}

std::vector<LogLine> SaveStoppedLines(const std::string& p) {
    return {{p + " file is not saving as process has been stop by the user.... \r\n", kBlack},
            {p + " not saved....\r\n", kRed},
            {kStars, kBlack}};
}

std::vector<LogLine> SaveEndLines() {
    return {{"Saving processing completed....\r\n", kBlack}, {kUnderscores, kBlack}};
}

// Existing lines in `to` stay first and the new ones follow in their order.
void Append(std::vector<LogLine>& to, const std::vector<LogLine>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// Params keep raw pointers to this object's own view and running flag.
JobScenario::JobScenario() {
    params.view = &view;
    params.jobRunning = &running;
    // A private parent, so parallel test runs never share a workspace.
    params.workspaceRoot = tmp_.path() / "temp" / "VivUvud";
    // Only the parent folder is created here; the workspace root below it is not.
    fs::create_directories(tmp_.path() / "temp");
}

// at() throws std::out_of_range for any path List did not build as a package. Missing, Empty, Junk
// and Folder files never enter made_.
std::map<std::string, std::string> JobScenario::MembersOf(const std::string& path) const {
    std::map<std::string, std::string> members;
    for (const Member& m : made_.at(path)) {
        // If two members share a name, the later one's data wins.
        members[m.name] = ToString(m.data);
    }
    return members;
}

std::string JobScenario::List(FileKind kind, const std::string& name, const std::string& folder) {
    const fs::path dir = tmp_.path() / folder;
    fs::create_directories(dir);
    const fs::path path = dir / name;
    // This one string serves as the made_ key, the row text and the return value, so tests look
    // things up by what List returned.
    const std::string text = path.string();
    switch (kind) {
        case FileKind::Good:
        case FileKind::Locked:
        case FileKind::WithPictures:
            // The formula text is the file's own path, so each package's content differs from the
            // others.
            made_[text] = FormulaMembers(text, kind == FileKind::WithPictures);
            WriteFile(path, BuildPackage(made_[text]));
            break;
        // The zip is built member by member, so its bytes can be damaged after the members are
        // added and before Finish.
        case FileKind::FlippedBit: {
            made_[text] = FormulaMembers(text, false);
            ZipBuilder zip;
            for (const Member& m : made_[text]) {
                zip.Add(m);
            }
            // Member 1 is content.xml: a bit in the middle of its stream.
            const std::size_t length = ZipBuilder::StoredBytes(made_[text][1]).size();
            zip.Data()[zip.DataOffset(1) + length / 2] ^= 0x10;
            zip.Finish();
            zip.WriteTo(path);
            break;
        }
        // Nothing is written, but the row is still listed below.
        case FileKind::Missing:
            break;
        case FileKind::Empty:
            WriteFile(path, "");
            break;
        case FileKind::Junk:
            // The file holds 3000 filler bytes and then a "PK" signature that is not a local
            // header's.
            WriteFile(path, std::string(3000, 'Q') + "PK\1\2 not a local header");
            break;
        case FileKind::Folder:
            fs::create_directory(path);
            break;
    }
    // The lock is taken only after the file is written. LockedFile throws if it cannot lock, and
    // locks_ holds the lock until the scenario ends.
    if (kind == FileKind::Locked) {
        locks_.push_back(std::make_unique<LockedFile>(path));
    }
    // Every kind becomes a row, including Missing.
    view.AddRow(text);
    return text;
}

// Request copies the rows as they are now. Start is called before Run.
void JobScenario::Repair() {
    RepairJob job(params, view.Request());
    job.Start();
    job.Run();
}

// The destination must be set before Request, which copies it into the request. Save returns
// whatever the job's Run returns.
int JobScenario::Save(const fs::path& destination) {
    view.destination = destination.string();
    SaveJob job(params, view.Request());
    return job.Run();
}

}  // namespace qff::test
