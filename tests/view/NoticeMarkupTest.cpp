// Names put into notices, which are markup: each escaper of the program, read back the
// way the renderer reads it and measured by the renderer itself, must show the name as
// it is. The renderer replaces entities one after another, so "&amp;" does not protect
// a name: "a&lt;b.odf" escaped that way shows as "a<b.odf".

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <string>

#include "DestinationCases.h"
#include "HtmlTestSupport.h"
#include "htmlbox/CPPHtmlDrawer.h"
#include "htmlbox/HtmlEntities.h"
#include "htmlbox/HtmlTokenizer.h"
#include "htmlbox/ShowHtmlMessageBox.h"
#include "jobs/NoticeMarkup.h"
#include "view/EngineQtSeam.h"

namespace qff {
namespace {

// The text the renderer shows for markup without line breaks or tabs: its entities
// replaced, then its text runs in order, tags dropped.
QString ShownText(const QString& text) {
    const QString replaced = ReplaceEntities(text);  // the tokenizer keeps a reference
    HtmlTokenizer tokenizer(replaced);
    QString shown;
    for (HtmlToken token = tokenizer.Next(); token.kind != HtmlToken::End;
         token = tokenizer.Next()) {
        if (token.kind == HtmlToken::Text) {
            shown += token.text;
        }
    }
    return shown;
}

// The size the renderer measures for name as one line of body text. An escaped "&" is
// cut off from what follows by an empty tag, so the text after it is a run of its own.
QSize PlainLineSize(const QString& name) {
    int width = 0;
    QString run;
    for (const QChar c : name) {
        run += c;
        if (c == QLatin1Char('&')) {
            width += test::Advance(test::BodyFont(), run);
            run.clear();
        }
    }
    width += test::Advance(test::BodyFont(), run);
    return QSize(width + 1, QFontMetrics(test::BodyFont()).height() + 1);
}

QSize MeasuredSize(const QString& text) {
    QImage canvas = test::Canvas(800, 100);
    QPainter painter(&canvas);
    CPPHtmlDrawer drawer;
    return drawer.MeasureHtml(&painter, text);
}

struct Escaper {
    const char* name;
    QString (*escape)(const QString&);
};

const Escaper kEscapers[] = {
    // The window's notices (a duplicate file name), through the engine-to-Qt seam.
    {"Window", [](const QString& text) { return EscapeMarkup(text); }},
    // The message box's own notice (a link it could not open).
    {"MessageBox", [](const QString& text) { return EscapeHtmlText(text); }},
    // The passes' notices (the saved folder), in the engine's text.
    {"Passes",
     [](const QString& text) { return FromEngineText(markup::Escape(ToEngineText(text))); }},
};

class EntityInFileName : public ::testing::TestWithParam<test::FolderCase> {};

TEST_P(EntityInFileName, ShownLiterally) {
    test::PinTestFonts();
    const std::string& folder = GetParam().folder;
    // The console undoes the passes' markup exactly, whatever the name holds.
    EXPECT_EQ(markup::PlainText(markup::Escape(folder)), folder);

    // Line feeds and tabs are the renderer's own line breaks and tab stops in any markup;
    // no escaper is asked to keep them.
    if (folder.find_first_of("\n\t") != std::string::npos) {
        return;
    }
    for (const QString& name : {FromEngineText(folder), FromEngineText(folder + ".odf"),
                                FromEngineText("/in/" + folder)}) {
        for (const Escaper& escaper : kEscapers) {
            const QString escaped = escaper.escape(name);
            EXPECT_EQ(ShownText(escaped), name) << escaper.name << ": " << escaped.toStdString();
            EXPECT_EQ(MeasuredSize(escaped), PlainLineSize(name))
                << escaper.name << ": " << escaped.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, EntityInFileName, ::testing::ValuesIn(test::FolderCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NoticeMarkup, PlainTextReadsTheNoticesOfThePasses) {
    const struct {
        const char* markup;
        const char* plain;
    } cases[] = {
        {"Saved file(s) location is:<br><a href='file:///o%26p'>/o&<>p/&lt;x</a>",
         "Saved file(s) location is:\n/o&p/<x"},
        {"a &unknown; b", "a &unknown; b"},
        {"&<>lt; &<>amp;", "&lt; &amp;"},
        {"trailing &", "trailing &"},
        {"unclosed <tag", "unclosed "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markup::PlainText(c.markup), c.plain) << c.markup;
    }
}

}  // namespace
}  // namespace qff
