#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qff {

// The command line of the window program:
//   quillmark-formula-fixer [--help | --version] [FILE.odf...]
// It is read before the toolkit starts, so that help, the version and a usage error
// need no display; the toolkit's own options (-platform NAME, -style NAME, -reverse
// and the like) are passed over for the toolkit to take. The files are listed at start
// as if they had been chosen with Select files, so the same filter applies: a name
// that does not end in ".odf" (in any case) is left out, and so is a name that is no
// existing file or cannot be represented as text (not UTF-8). Each file becomes a full
// path; ".." is kept as given, since it leads up from where a symbolic link points.
// A "file:" URL becomes its local path. "--" ends the options, so a file may start
// with "-".
// The Select files dialog's filter, Math Files (*.odf): the last part of `path` ends in
// ".odf", in any case.
bool IsMathFileName(const QString& path);

struct StartArguments {
    enum class Outcome { Run, Help, Version, UsageError };

    Outcome outcome = Outcome::Run;
    // Why the arguments were refused (UsageError only): one sentence.
    QString error;
    // The files to list, in the order given.
    QStringList files;
    // Names the filter left out, as given.
    QStringList skipped;
    // Names of no existing file, as given.
    QStringList missing;
    // Names that cannot be represented as text, as their bytes were given.
    QList<QByteArray> unreadable;
    // Every name meant as a file, listed or left out, as the bytes of its full path in
    // the order given: what a second start hands to the open window, which lists what
    // it can and shows why it left out the rest.
    QList<QByteArray> handOver;

    // Why a name is not listed.
    enum class LeftOut { NotMathFile, NoSuchFile, NotText };
    // The words for it, as standard error and the window's notice say them.
    static QString LeftOutText(LeftOut why);

    // args without the program's own name, as the system passed them; relative names
    // are taken from folder.
    static StartArguments Parse(const QList<QByteArray>& args, const QString& folder);
    static QString Usage();
    // version::VersionText of kProgramName: the GNU form, starting with
    // "quillmark-formula-fixer (Quillmark Formula Fixer) 1.0.0".
    static QString VersionText();
    // One line for standard error per name left out, in the system's encoding (an
    // unreadable name as its own bytes); empty when every name was listed.
    QByteArray LeftOutReport() const;
    // The same for the window: "<name>: <why>" a line.
    QStringList LeftOutLines() const;
};

}  // namespace qff
