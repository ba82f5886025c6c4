#include "app/StartArguments.h"

#include <QDir>
#include <QUrl>

#include "res/Version.h"

namespace qff {

QString StartArguments::Usage() {
    return QStringLiteral(
        "Usage: quillmark-formula-fixer [FILE.odf...]\n"
        "\n"
        "Repairs damaged OpenDocument Formula packages. The files given are listed in\n"
        "the window as if they had been chosen with Select files; with none, the\n"
        "Select files dialog opens as soon as the window is up. Files whose names do\n"
        "not end in .odf are left out. When the window is already open, the files are\n"
        "listed there and this command ends at once; a window that does not answer\n"
        "within a few seconds is reported, and the names are printed (exit status 1).\n"
        "\n"
        "Options:\n"
        "  --help, -h   show this text\n"
        "  --version    show the program's version\n"
        "\n"
        "The batch front end, quillmark-fix, repairs files without a window.\n");
}

QString StartArguments::VersionText() {
    return QStringLiteral("quillmark-formula-fixer (%1) %2\n")
        .arg(QString::fromUtf8(version::kProduct), QString::fromUtf8(version::kText));
}

StartArguments StartArguments::Parse(const QStringList& args, const QString& folder) {
    StartArguments start;
    bool optionsEnded = false;
    for (const QString& arg : args) {
        if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
            } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                start.outcome = Outcome::Help;
                return start;
            } else if (arg == QLatin1String("--version")) {
                start.outcome = Outcome::Version;
                return start;
            } else {
                start.outcome = Outcome::UsageError;
                start.error = QStringLiteral("unknown option ") + arg;
                return start;
            }
            continue;
        }
        QString path = arg;
        if (arg.startsWith(QLatin1String("file:"))) {
            path = QUrl(arg).toLocalFile();
        }
        if (path.isEmpty() ||
            !QDir(path).dirName().endsWith(QLatin1String(".odf"), Qt::CaseInsensitive)) {
            start.skipped << arg;
            continue;
        }
        start.files << QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    }
    return start;
}

}  // namespace qff
