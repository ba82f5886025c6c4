/*
 * Shows the About box, a dialog of fixed size over the rendered "about_bg" artwork. It is 360 x
 * 334 when that render is null. Two transparent labels carry the product name with its version and
 * the maker line, and a default OK button accepts the dialog. All three sit at fixed coordinates
 * over the picture.
 */
#include "app/CAboutDlg.h"

#include <QPainter>
#include <QPushButton>

#include "controls/CTarnixTransparentStatic.h"
#include "htmlbox/FontCellHeight.h"
#include "res/Artwork.h"
#include "res/Version.h"

namespace qff {

namespace {

const QString kTitle = QString::fromUtf8(version::kProduct);

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    background_ = artwork::Render(QStringLiteral("about_bg"));
    setWindowTitle(
        QStringLiteral("About %1")
            .arg(kTitle + QStringLiteral(" v%1.%2").arg(version::kMajor).arg(version::kMinor)));
    // The children below use absolute positions laid out for this size, so a background of another
    // size moves the dialog's edges but not the labels or the button.
    setFixedSize(background_.isNull() ? QSize(360, 334) : background_.size());

    auto* name = new CTarnixTransparentStatic(
        QStringLiteral("%1 v%2.%3").arg(kTitle).arg(version::kMajor).arg(version::kMinor), this);
    name->setObjectName(QStringLiteral("AboutName"));
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    name->setFont(FontOfCellHeight(bold, 16));
    name->setGeometry(62, 110, 290, 20);

    auto* maker = new CTarnixTransparentStatic(QStringLiteral("%1 Software").arg(kTitle), this);
    maker->setObjectName(QStringLiteral("AboutMaker"));
    maker->setGeometry(81, 161, 260, 16);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("AboutOk"));
    ok->setIcon(artwork::Icon(QStringLiteral("ok")));
    ok->setIconSize(QSize(20, 20));
    ok->setToolTip(QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setGeometry(137, 296, 80, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The palette fill comes first, so a null or partly transparent background still leaves the
    // window colour behind the children.
    painter.fillRect(rect(), palette().window());
    painter.drawImage(QPoint(0, 0), background_);
}

}  // namespace qff
