#include <QDir>
#include <cstdio>

#include "app/COrvantaApp.h"
#include "app/ProgramName.h"
#include "app/StartArguments.h"

namespace {

QList<QByteArray> ArgumentsOf(int argc, char** argv) {
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i) {
        args << QByteArray(argv[i]);
    }
    return args;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments are read before the toolkit starts: help, the version and a usage
    // error need no display, and the toolkit's own options are left for it.
    using qff::StartArguments;
    const StartArguments start =
        StartArguments::Parse(ArgumentsOf(argc, argv), QDir::currentPath());
    switch (start.outcome) {
        case StartArguments::Outcome::Version:
            Print(stdout, StartArguments::VersionText());
            return 0;
        case StartArguments::Outcome::Help:
            Print(stdout, StartArguments::Usage());
            return 0;
        case StartArguments::Outcome::UsageError:
            Print(stderr, QStringLiteral("%1: %2 (see '%1 --help')\n")
                              .arg(QString::fromUtf8(qff::kProgramName), start.error));
            return 2;
        case StartArguments::Outcome::Run:
            break;
    }
    std::fputs(start.LeftOutReport().constData(), stderr);

    qff::COrvantaApp app(argc, argv);
    app.SetStartArguments(start);
    if (!app.InitInstance()) {
        return app.ExitCode();
    }
    return app.exec();
}
