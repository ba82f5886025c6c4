#pragma once

#include <QString>
#include <QStringList>

namespace qff {

// The command line of the window program:
//   quillmark-formula-fixer [--help | --version] [FILE.odf...]
// The files are listed at start as if they had been chosen with Select files, so the
// same filter applies: a name that does not end in ".odf" (in any case) is left out.
// Each file becomes a full path, as the dialog gives it; a "file:" URL becomes its
// local path. "--" ends the options, so a file may start with "-".
struct StartArguments {
    enum class Outcome { Run, Help, Version, UsageError };

    Outcome outcome = Outcome::Run;
    // Why the arguments were refused (UsageError only): one sentence.
    QString error;
    // The files to list, in the order given.
    QStringList files;
    // Names the filter left out, as given.
    QStringList skipped;

    // args without the program's own name; relative names are taken from folder.
    static StartArguments Parse(const QStringList& args, const QString& folder);
    static QString Usage();
    // version::VersionText of "quillmark-formula-fixer": the GNU form, starting with
    // "quillmark-formula-fixer (Quillmark Formula Fixer) 1.0.0".
    static QString VersionText();
};

}  // namespace qff
