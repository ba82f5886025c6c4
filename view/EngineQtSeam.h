#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

#include "engine/EngineHost.h"
#include "feedback/HintBox.h"
#include "htmlbox/ColorRefQt.h"
#include "htmlbox/MessageBoxParams.h"
#include "jobs/JobView.h"
#include "jobs/NoticeMarkup.h"
#include "view/CPictureBox.h"

// The one place where the engine's and the passes' types meet the window's. Every
// mapping is written here once, and where two sides agree on values by convention, a
// static_assert holds them to it.
namespace qff {

// --- Paths and texts ------------------------------------------------------------------
// File names and the texts of the passes travel as the system's 8-bit file-name encoding
// (UTF-8 here), so any name the file system gave us goes to the engine unchanged and
// comes back the same.
inline std::string ToEngineText(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

inline QString FromEngineText(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

inline std::filesystem::path ToEnginePath(const QString& path) {
    return std::filesystem::path(ToEngineText(path));
}

inline QString FromEnginePath(const std::filesystem::path& path) {
    return FromEngineText(path.native());
}

// A path kept in a widget as its bytes, exactly (a working folder stored in a list row):
// no decoding, so even a name that is not valid in the encoding comes back the same.
inline QByteArray PathBytes(const std::filesystem::path& path) {
    return QByteArray::fromStdString(path.native());
}

inline std::filesystem::path PathFromBytes(const QByteArray& bytes) {
    return std::filesystem::path(bytes.toStdString());
}

// A path or name put into a notice, which is markup, so that it shows as it is. The
// rule is the passes' own (jobs/NoticeMarkup.h).
inline QString EscapeMarkup(const QString& text) {
    return FromEngineText(markup::Escape(ToEngineText(text)));
}

// --- Colours ----------------------------------------------------------------------------
// The engine's log colours and the drawing code's are the same 0x00BBGGRR number.
static_assert(std::is_same_v<ColorRef, std::uint32_t>);
static_assert(RedOf(kLogGreen) == 0 && GreenOf(kLogGreen) == 153 && BlueOf(kLogGreen) == 0);
static_assert(RedOf(kLogRed) == 255 && GreenOf(kLogRed) == 0 && BlueOf(kLogRed) == 0);

inline QColor LogColour(ColorRef colour) {
    return ToQColor(colour);
}

// --- Message box styles and answers -----------------------------------------------------
static_assert(kMbOk == MB_OK);
static_assert(kMbYesNo == MB_YESNO);
static_assert(kMbIconQuestion == MB_ICONQUESTION);
static_assert(kMbIconInformation == MB_ICONINFORMATION);
static_assert(kIdOk == IDOK);
static_assert(kIdCancel == IDCANCEL);
static_assert(kIdYes == IDYES);
static_assert(kIdNo == IDNO);

inline std::uint32_t ToBoxStyle(unsigned style) {
    return static_cast<std::uint32_t>(style);
}

inline int FromBoxAnswer(int answer) {
    return answer;
}

// --- The preview's states ---------------------------------------------------------------
#define QFF_SAME_PREVIEW_STATE(name)                               \
    static_assert(static_cast<int>(JobView::PreviewState::name) == \
                  static_cast<int>(PreviewState::name))
QFF_SAME_PREVIEW_STATE(NoFiles);
QFF_SAME_PREVIEW_STATE(SelectToRepair);
QFF_SAME_PREVIEW_STATE(Repairing);
QFF_SAME_PREVIEW_STATE(SelectToPreview);
QFF_SAME_PREVIEW_STATE(NoImage);
QFF_SAME_PREVIEW_STATE(NotRepaired);
QFF_SAME_PREVIEW_STATE(Picture);
#undef QFF_SAME_PREVIEW_STATE

inline PreviewState ToPreviewState(JobView::PreviewState state) {
    return static_cast<PreviewState>(state);
}

// --- The hint box's instructions --------------------------------------------------------
static_assert(static_cast<int>(JobView::Hint::Start) == HintBox::HintStart);
static_assert(static_cast<int>(JobView::Hint::Repairing) == HintBox::HintRepairing);
static_assert(static_cast<int>(JobView::Hint::Repaired) == HintBox::HintRepaired);
static_assert(static_cast<int>(JobView::Hint::Saving) == HintBox::HintSaving);
static_assert(static_cast<int>(JobView::Hint::Saved) == HintBox::HintSaved);

inline HintBox::Hint ToHint(JobView::Hint hint) {
    return static_cast<HintBox::Hint>(hint);
}

// --- The file list's row pictures -------------------------------------------------------
// The image index of the list's status images for each picture a row can carry.
inline int RowImage(JobView::RowIcon icon) {
    static_assert(static_cast<int>(JobView::RowIcon::NotRepaired) == 0);
    static_assert(static_cast<int>(JobView::RowIcon::Repaired) == 1);
    static_assert(static_cast<int>(JobView::RowIcon::Listed) == 2);
    return static_cast<int>(icon);
}

}  // namespace qff
