// The save pass's final notice in the real box, for folder names that broke its link: the
// link shows the folder as typed, and a click opens exactly that folder.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "BoxDriver.h"
#include "DestinationCases.h"
#include "JobScenario.h"
#include "feedback/ShowAppMessage.h"
#include "htmlbox/HtmlEntities.h"
#include "htmlbox/HtmlTokenizer.h"
#include "htmlbox/ShowHtmlMessageBox.h"

namespace qff {
namespace {

namespace fs = std::filesystem;

// Receives the URLs the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

  public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

// What the renderer shows inside the link of `markup`: the text runs between <a> and
// </a> after its preprocessing, with line breaks and tab stops as the characters they
// came from.
QString LinkText(const QString& markup) {
    QString text = ReplaceEntities(markup);
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    text.replace(QLatin1Char('\t'), QLatin1String("<t>"));
    HtmlTokenizer tokenizer(text);
    QString shown;
    bool inLink = false;
    for (HtmlToken token = tokenizer.Next(); token.kind != HtmlToken::End;
         token = tokenizer.Next()) {
        if (token.kind == HtmlToken::Text) {
            if (inLink) {
                shown += token.text;
            }
        } else if (token.name == QLatin1String("a")) {
            inLink = !token.closing;
        } else if (inLink && token.name == QLatin1String("br")) {
            shown += QLatin1Char('\n');
        } else if (inLink && token.name == QLatin1String("t")) {
            shown += QLatin1Char('\t');
        }
    }
    return shown;
}

// Moves the pointer over the message band until the hand cursor shows, and clicks there.
bool ClickTheLink(CPPMessageBoxTemplate& box) {
    box.repaint();
    for (int y = 0; y < box.MessageBandHeight(); y += 2) {
        for (int x = 20; x < box.width() - 20; x += 3) {
            QTest::mouseMove(&box, QPoint(x, y));
            if (box.cursor().shape() == Qt::PointingHandCursor) {
                QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(x, y));
                return true;
            }
        }
    }
    return false;
}

class SavedNotice : public ::testing::TestWithParam<test::FolderCase> {};

TEST_P(SavedNotice, ShowsTheFolderAndOpensExactlyIt) {
    SetMessageBeepHandler([](std::uint32_t) {});
    test::JobScenario s;
    const test::TypedDestination destination(s.dir(), GetParam());
    ASSERT_TRUE(destination.Made());
    const fs::path& folder = destination.Folder();
    const std::string& typed = destination.Typed();
    ASSERT_EQ(s.Save(typed), 1);
    ASSERT_EQ(s.view.notices.size(), 1u);
    const std::string prefix = "view ";
    const QString notice = QString::fromStdString(s.view.notices[0].substr(prefix.size()));

    EXPECT_EQ(LinkText(notice), QString::fromStdString(typed));

    UrlCatcher catcher;
    bool clicked = false;
    const int result = test::DriveBox([&] { return ShowAppMessage(nullptr, notice, 0x40); },
                                      [&](CPPMessageBoxTemplate& box) {
                                          clicked = ClickTheLink(box);
                                          box.Button(IDOK)->click();
                                      });
    SetMessageBeepHandler({});
    EXPECT_EQ(result, IDOK);
    ASSERT_TRUE(clicked);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.front().toLocalFile(), QString::fromStdString(folder.string()));
}

INSTANTIATE_TEST_SUITE_P(Folders, SavedNotice, ::testing::ValuesIn(test::FolderCases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace qff

#include "SavedNoticeLinkTest.moc"
