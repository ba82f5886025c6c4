/*
 * Keeps a message box's "Do not show again" answer in the user's QSettings. The constructor
 * decides once whether an answer is kept and fixes the organisation, application, group and value
 * name. Read and Write then each open their own settings object with those names.
 */
#include "htmlbox/MessageBoxMemory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace qff {

namespace {

QString ProgramFileName() {
    const QString path = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(path).fileName();
    // An empty file name would give an empty settings level, so "program" takes its place.
    return name.isEmpty() ? QStringLiteral("program") : name;
}

}  // namespace

MessageBoxMemory::MessageBoxMemory(const MessageBoxParams& params) {
    // Both the style bit and a non-empty prefix are needed; without either, Read returns 0 and
    // Write does nothing.
    enabled_ = (params.style & MBX_DONT_SHOW_AGAIN) != 0 && !params.suppressValuePrefix.isEmpty();
    if (!enabled_) {
        return;
    }
    // The prefix "Ask" with messageId 12 gives the value name "Ask12".
    valueName_ = params.suppressValuePrefix + QString::number(params.messageId);
    const QString program = ProgramFileName();
    // Without a company the program name moves up to the organisation level and PPMessageBox
    // becomes the application, with no group.
    if (params.suppressCompanyKey.isEmpty()) {
        organisation_ = program;
        application_ = QStringLiteral("PPMessageBox");
    } else {
        organisation_ = params.suppressCompanyKey;
        application_ = program;
        group_ = QStringLiteral("PPMessageBox");
    }
}

int MessageBoxMemory::Read() const {
    if (!enabled_) {
        return 0;
    }
    QSettings settings(QSettings::UserScope, organisation_, application_);
    // A settings store that cannot be read counts as no remembered answer.
    if (settings.status() != QSettings::NoError) {
        return 0;
    }
    if (!group_.isEmpty()) {
        settings.beginGroup(group_);
    }
    bool ok = false;
    const uint value = settings.value(valueName_).toUInt(&ok);
    // A missing or non-numeric value fails toUInt and reads as 0, the "no answer" value.
    return ok ? static_cast<int>(value) : 0;
}

void MessageBoxMemory::Write(int answer) const {
    if (!enabled_) {
        return;
    }
    QSettings settings(QSettings::UserScope, organisation_, application_);
    if (!group_.isEmpty()) {
        settings.beginGroup(group_);
    }
    settings.setValue(valueName_, static_cast<uint>(answer));
}

}  // namespace qff
