/*
 * Prepares the environment before the application object exists. It chooses the offscreen platform
 * when no display or platform is set, then creates a private temporary folder limited to its
 * owner. The runtime, configuration and temporary-file variables, and Qt's user settings paths,
 * are pointed into that folder. If the folder cannot be made, the constructor stops after the
 * platform choice.
 */
#include "support/GuiTestStart.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace qff::test {

GuiTestStart::GuiTestStart() : scratch_(QDir::tempPath() + QStringLiteral("/qff-gui-test-XXXXXX")) {
    // The offscreen platform is chosen only when none of the three variables is set, so an
    // existing display or an explicit platform takes precedence.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!scratch_.isValid()) {
        return;
    }
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(scratch_.path(), owner);
    for (const char* sub : {"runtime", "config", "tmp"}) {
        QDir(scratch_.path()).mkdir(QString::fromLatin1(sub));
    }
    // The runtime folder gets owner-only permissions, as a runtime directory requires.
    QFile::setPermissions(scratch_.path() + "/runtime", owner);
    qputenv("XDG_RUNTIME_DIR", (scratch_.path() + "/runtime").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratch_.path() + "/config").toLocal8Bit());
    qputenv("TMPDIR", (scratch_.path() + "/tmp").toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    // Remembered answers go into this run's own folder, never the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch_.path() + "/config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch_.path() + "/config");
}

}  // namespace qff::test
