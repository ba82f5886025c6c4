/*
 * Parses the program's arguments into a CommandLine and supplies the texts shown for --help and
 * --version. Parse walks the arguments once, left to right. A help or version request, or the
 * first refused argument, ends the walk at once, so later arguments are never checked. An option's
 * value is either attached with "=" or taken from the next argument. A lone "-", any argument not
 * starting with "-" and everything after "--" is a file. Only once every argument is read does it
 * require a destination and at least one file before setting the outcome to Run.
 */
#include "cli/CommandLine.h"

#include "res/Version.h"

namespace qff {

const char* CommandLine::Usage() {
    return "Usage: quillmark-fix [--no-media] [--summary-json FILE] [-j N] --out DIR FILE.odf...\n"
           "\n"
           "Repairs damaged OpenDocument Formula packages, in the order given, and saves\n"
           "each repaired one as DIR/MENDED_<name>, with its pictures copied into\n"
           "DIR/<name>_MediaContent.\n"
           "\n"
           "The activity log goes to standard output. Notices, naming the file they\n"
           "concern, go to standard error, followed by one summary line: how many files\n"
           "were repaired and saved, how many failed, and how many came back with their\n"
           "own formula, a partly recovered one or the built-in default.\n"
           "\n"
           "Options:\n"
           "  --out DIR, -o DIR      folder to save the rebuilt packages in (must exist)\n"
           "  --no-media             do not copy pictures out of the packages\n"
           "  --summary-json FILE    also write the result of every file to FILE as JSON\n"
           "                         (input, output, repaired, saved, formula,\n"
           "                         salvaged and left_out members)\n"
           "  --jobs N, -j N         repair and save N files at once (default: one per\n"
           "                         processor); the log, the summary and the rebuilt\n"
           "                         packages are the same as with -j 1\n"
           "  --help, -h             show this text\n"
           "  --version              show the program's version\n"
           "\n"
           "Exit status: 0 when every file was repaired and saved, 1 when some file was\n"
           "not, 2 when the arguments are wrong.\n";
}

std::string CommandLine::VersionText() {
    return version::VersionText("quillmark-fix");
}

namespace {

// A worker count: a decimal number from 1 to CommandLine::kMaxWorkers.
bool ParseWorkers(const std::string& text, int& workers) {
    // The three-digit cap keeps stoi far from overflow, and digits only rejects signs and spaces.
    // For example, "042" gives 42, "0" and "300" fail the range check, and "1000" fails here.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    workers = std::stoi(text);
    return workers >= 1 && workers <= CommandLine::kMaxWorkers;
}

}  // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    bool outSeen = false;
    // The value of an option given as "--name VALUE" or "--name=VALUE".
    auto valueOf = [&](std::size_t& i, const std::string& name, std::string& value) {
        const std::string& arg = args[i];
        // The attached form needs something after the name's length, but "--out=" still matches
        // with an empty value. That empty value is refused later, by the destination check after
        // the loop.
        if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
            value = arg.substr(name.size() + 1);
            return true;
        }
        // The separate form takes the next argument whatever it looks like, so "--out --no-media"
        // makes "--no-media" the folder. It fails only when the option is the last argument.
        if (i + 1 == args.size()) {
            return false;
        }
        value = args[++i];
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" are files, not options.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            line.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            line.outcome = Outcome::Help;
            return line;
        } else if (arg == "--version") {
            line.outcome = Outcome::Version;
            return line;
        } else if (arg == "--no-media") {
            line.media = false;
        } else if (arg == "--out" || arg == "-o" || arg.rfind("--out=", 0) == 0) {
            if (!valueOf(i, arg == "-o" ? "-o" : "--out", line.outDir)) {
                line.error = arg + " needs a folder";
                return line;
            }
            outSeen = true;
        } else if (arg == "--summary-json" || arg.rfind("--summary-json=", 0) == 0) {
            // An empty summary path is refused here, unlike an empty --out, which is caught after
            // the loop.
            if (!valueOf(i, "--summary-json", line.summaryJson) || line.summaryJson.empty()) {
                line.error = "--summary-json needs a file";
                return line;
            }
        } else if (arg == "-j" || arg == "--jobs" || arg.rfind("--jobs=", 0) == 0 ||
                   (arg.rfind("-j", 0) == 0 && arg.size() > 2 && arg[2] != '-')) {
            std::string count;
            // Only "-jN" has 'j' as its second character; "--jobs=N" and "--jobs N" go through
            // valueOf instead.
            if (arg.size() > 2 && arg[1] == 'j') {
                count = arg.substr(2);
            } else if (!valueOf(i, arg == "-j" ? "-j" : "--jobs", count)) {
                // A missing value leaves count empty, so ParseWorkers refuses it with the same
                // message as a bad number.
                count.clear();
            }
            if (!ParseWorkers(count, line.workers)) {
                line.error =
                    "-j needs a number of workers from 1 to " + std::to_string(kMaxWorkers);
                return line;
            }
        } else {
            line.error = "unknown option " + arg;
            return line;
        }
    }
    // A missing destination is reported before missing files, so "quillmark-fix a.odf" names the
    // folder.
    if (!outSeen || line.outDir.empty()) {
        line.error = "no destination folder given (--out DIR)";
    } else if (line.files.empty()) {
        line.error = "no files given";
    } else {
        line.outcome = Outcome::Run;
    }
    return line;
}

}  // namespace qff
