#include <QDir>
#include <cstdio>

#include "app/COrvantaApp.h"
#include "app/StartArguments.h"

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    return args;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char** argv) {
    // --version and --help need no display, so they are answered before the toolkit
    // starts. Anything else is read once the toolkit has taken its own options.
    using qff::StartArguments;
    for (const QString& arg : ArgumentsOf(argc, argv)) {
        if (arg == QLatin1String("--")) {
            break;
        }
        if (arg == QLatin1String("--version")) {
            Print(stdout, StartArguments::VersionText());
            return 0;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            Print(stdout, StartArguments::Usage());
            return 0;
        }
    }

    qff::COrvantaApp app(argc, argv);
    const StartArguments start =
        StartArguments::Parse(ArgumentsOf(argc, argv), QDir::currentPath());
    if (start.outcome == StartArguments::Outcome::UsageError) {
        Print(stderr, QStringLiteral("quillmark-formula-fixer: %1\nTry 'quillmark-formula-fixer "
                                     "--help'.\n")
                          .arg(start.error));
        return 2;
    }
    for (const QString& name : start.skipped) {
        Print(stderr,
              QStringLiteral("quillmark-formula-fixer: %1: not a Math File (*.odf), not listed\n")
                  .arg(name));
    }
    app.SetStartFiles(start.files);
    if (!app.InitInstance()) {
        return app.ExitCode();
    }
    return app.exec();
}
