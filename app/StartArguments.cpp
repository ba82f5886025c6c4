#include "app/StartArguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "app/ProgramName.h"
#include "res/Version.h"

namespace qff {

namespace {

// The toolkit's own options, which it takes out of the arguments as it starts. Written
// with one dash or two; those of the first list take a value, as the next argument or
// after "=".
const char* const kToolkitWithValue[] = {"platform",
                                         "platformpluginpath",
                                         "platformtheme",
                                         "plugin",
                                         "qwindowgeometry",
                                         "geometry",
                                         "qwindowtitle",
                                         "title",
                                         "qwindowicon",
                                         "icon",
                                         "session",
                                         "display",
                                         "style",
                                         "stylesheet",
                                         "name",
                                         "visual",
                                         "ncols",
                                         "cmap",
                                         "qmljsdebugger"};
const char* const kToolkitAlone[] = {"reverse", "widgetcount", "nograb",
                                     "dograb",  "sync",        "testability"};

// How many arguments a toolkit option starting at arg takes (itself included), or 0
// when arg is none of the toolkit's.
int ToolkitOptionLength(const QString& arg) {
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const bool inlineValue = name.contains(QLatin1Char('='));
    name = name.section(QLatin1Char('='), 0, 0);
    for (const char* option : kToolkitWithValue) {
        if (name == QLatin1String(option)) {
            return inlineValue ? 1 : 2;
        }
    }
    for (const char* option : kToolkitAlone) {
        if (name == QLatin1String(option) && !inlineValue) {
            return 1;
        }
    }
    return 0;
}

// The argument as text, or a null string when its bytes are no text of the system's
// encoding (they would come back as other bytes, and the file could never be opened).
QString ArgumentText(const QByteArray& bytes) {
    const QString text = QString::fromLocal8Bit(bytes);
    return text.toLocal8Bit() == bytes ? text : QString();
}

// The local path of a "file:" URL, or a null string when the path's bytes, once
// percent-decoded, are no text.
QString LocalPathOfUrl(const QString& arg) {
    const QUrl url(arg);
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return ArgumentText(bytes).isNull() ? QString() : url.toLocalFile();
}

// A full path for name, relative names taken from folder. Only what cannot change the
// file meant goes: "." steps and doubled separators. ".." stays, since it leads up
// from wherever a symbolic link before it points, not from the link's own folder.
QString FullPath(const QString& name, const QString& folder) {
    const QString joined = QDir::isAbsolutePath(name) ? name : folder + QLatin1Char('/') + name;
    QStringList steps;
    for (const QString& step : joined.split(QLatin1Char('/'))) {
        if (!step.isEmpty() && step != QLatin1String(".")) {
            steps << step;
        }
    }
    QString full = QLatin1Char('/') + steps.join(QLatin1Char('/'));
    if (joined.endsWith(QLatin1Char('/')) && !steps.isEmpty()) {
        full += QLatin1Char('/');  // still a folder's name, as given
    }
    return full;
}

// The full path of a name given as bytes that are no text: only what it takes to
// hand it over, so that the window can say why it is not listed.
QByteArray FullPathBytes(const QByteArray& name, const QString& folder) {
    QByteArray path = name;
    if (path.startsWith("file://")) {
        const qsizetype slash = path.indexOf('/', 7);
        path = slash < 0 ? QByteArray() : QByteArray::fromPercentEncoding(path.mid(slash));
    }
    if (path.isEmpty()) {
        return {};
    }
    return path.startsWith('/') ? path : QFile::encodeName(folder) + '/' + path;
}

}  // namespace

bool IsMathFileName(const QString& path) {
    return QDir(path).dirName().endsWith(QLatin1String(".odf"), Qt::CaseInsensitive);
}

QString StartArguments::LeftOutText(LeftOut why) {
    switch (why) {
        case LeftOut::NotMathFile:
            return QStringLiteral("not a Math File (*.odf)");
        case LeftOut::NoSuchFile:
            return QStringLiteral("no such file");
        case LeftOut::NotText:
            return QStringLiteral("the name is not valid text and cannot be opened");
    }
    return {};
}

QString StartArguments::Usage() {
    return QStringLiteral(
               "Usage: %1 [FILE.odf...]\n"
               "\n"
               "Repairs damaged OpenDocument Formula packages. The files given are listed in\n"
               "the window as if they had been chosen with Select files; with none, the\n"
               "Select files dialog opens as soon as the window is up. Files whose names do\n"
               "not end in .odf, and names of no existing file, are left out. When the window\n"
               "is already open, the files are listed there and this command ends at once; a\n"
               "window that does not answer within a few seconds is reported, and the names\n"
               "are printed (exit status 1).\n"
               "\n"
               "Options:\n"
               "  --help, -h   show this text\n"
               "  --version    show the program's version\n"
               "\n"
               "The batch front end, quillmark-fix, repairs files without a window.\n")
        .arg(QString::fromUtf8(kProgramName));
}

QString StartArguments::VersionText() {
    return QString::fromStdString(version::VersionText(kProgramName));
}

StartArguments StartArguments::Parse(const QList<QByteArray>& args, const QString& folder) {
    StartArguments start;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString arg = ArgumentText(args[i]);
        if (arg.isNull()) {
            start.unreadable << args[i];
            if (const QByteArray full = FullPathBytes(args[i], folder); !full.isEmpty()) {
                start.handOver << full;
            }
            continue;
        }
        if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
            } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                start.outcome = Outcome::Help;
                return start;
            } else if (arg == QLatin1String("--version")) {
                start.outcome = Outcome::Version;
                return start;
            } else if (const int length = ToolkitOptionLength(arg); length > 0) {
                i += length - 1;
            } else {
                start.outcome = Outcome::UsageError;
                start.error = QStringLiteral("unknown option ") + arg;
                return start;
            }
            continue;
        }
        QString path = arg;
        if (arg.startsWith(QLatin1String("file:"))) {
            path = LocalPathOfUrl(arg);
            if (path.isNull()) {
                start.unreadable << args[i];
                if (const QByteArray full = FullPathBytes(args[i], folder); !full.isEmpty()) {
                    start.handOver << full;
                }
                continue;
            }
        }
        if (!path.isEmpty()) {
            start.handOver << QFile::encodeName(FullPath(path, folder));
        }
        if (path.isEmpty() || !IsMathFileName(path)) {
            start.skipped << arg;
            continue;
        }
        const QString full = FullPath(path, folder);
        // What the Select files dialog would refuse: no file of that name.
        if (!QFileInfo(full).isFile()) {
            start.missing << arg;
            continue;
        }
        start.files << full;
    }
    return start;
}

QByteArray StartArguments::LeftOutReport() const {
    QByteArray report;
    const auto line = [&report](const QByteArray& name, const QByteArray& why) {
        report += QByteArray(kProgramName) + ": " + name + ": " + why + '\n';
    };
    const auto why = [](LeftOut reason) { return LeftOutText(reason).toUtf8() + ", not listed"; };
    for (const QString& name : skipped) {
        line(name.toLocal8Bit(), why(LeftOut::NotMathFile));
    }
    for (const QString& name : missing) {
        line(name.toLocal8Bit(), why(LeftOut::NoSuchFile));
    }
    for (const QByteArray& name : unreadable) {
        line(name, why(LeftOut::NotText));
    }
    return report;
}

QStringList StartArguments::LeftOutLines() const {
    QStringList lines;
    const auto line = [&lines](const QString& name, LeftOut why) {
        lines << name + QStringLiteral(": ") + LeftOutText(why);
    };
    for (const QString& name : skipped) {
        line(name, LeftOut::NotMathFile);
    }
    for (const QString& name : missing) {
        line(name, LeftOut::NoSuchFile);
    }
    for (const QByteArray& name : unreadable) {
        line(QString::fromLocal8Bit(name), LeftOut::NotText);
    }
    return lines;
}

}  // namespace qff
