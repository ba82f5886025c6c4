#pragma once

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "htmlbox/CPPDrawManager.h"
#include "htmlbox/CssStyleSheet.h"
#include "htmlbox/HtmlColourNames.h"
#include "htmlbox/HtmlPainter.h"
#include "htmlbox/HtmlValues.h"
#include "htmlbox/ImageAttributes.h"
#include "htmlbox/LayoutRun.h"
#include "htmlbox/LineInfo.h"
#include "htmlbox/LinkArea.h"
#include "htmlbox/TableLayout.h"
#include "htmlbox/TextStyle.h"

class QPainter;

namespace qff {

struct HtmlToken;
struct ResolvedPicture;
struct ScannedCell;
struct ScannedTable;

// Lays out and draws a small HTML dialect with a CSS subset: styled text runs, line
// breaks, tab stops, rules, hyperlinks, tables and pictures.
//
// Two passes over the same text: MeasureHtml lays the text out, returns the size it needs
// and records the geometry of every line and table; DrawHtml replays that geometry into a
// rectangle. Measure again whenever the text, a setting or the width changes.
//
// The dialect: tag and attribute names are matched exactly and in lower case; unknown
// tags are dropped; a closing tag only closes the innermost open style tag of its group;
// "&lt;" and "<<" write a literal "<". Malformed markup never fails, and no input makes
// the work or memory unbounded: nesting, lengths, counts and picture sizes are clamped.
//
// A drawer belongs to one thread (the one that paints it). It is not copyable.
class CPPHtmlDrawer {
  public:
    // Receives the index of the newly hovered link (-2 when the pointer left all links)
    // with the `message` and `param` given to SetNotify.
    using NotifyReceiver = std::function<void(int message, int linkIndex, std::uintptr_t param)>;
    // Receives the target of a followed "msg" link with the `message` and `param` given to
    // SetLinkReceiver.
    using LinkReceiver =
        std::function<void(int message, const QString& target, std::uintptr_t param)>;
    // Opens the target of an "href" link; returns false when it could not be opened.
    // The default opens it with the desktop's handler for the URL or file.
    using UrlOpener = std::function<bool(const QString& target)>;

    CPPHtmlDrawer();
    virtual ~CPPHtmlDrawer();

    CPPHtmlDrawer(const CPPHtmlDrawer&) = delete;
    CPPHtmlDrawer& operator=(const CPPHtmlDrawer&) = delete;

    // Lays `html` out in measuring mode in (0, 0, maxWidth, 0) and returns the size it
    // needs plus one pixel each way; at most maxWidth + 1 wide when maxWidth is set. A text
    // that needs 0 x 0 is discarded (DrawHtml then draws nothing) and yields 1 x 1.
    // `dc` supplies the logical DPI for lengths; nullptr measures for a 96 DPI screen.
    // Discards all recorded lines, tables, links and image records first.
    QSize MeasureHtml(QPainter* dc, const QString& html);

    // Draws the text measured last into `rect` on `dc`, replaying the recorded geometry,
    // and records the link areas for FindLinkAt (replacing those of the previous draw):
    // every link above the bottom of the device, whatever the painter's clip, so a
    // repaint of a strip keeps the links outside it clickable.
    void DrawHtml(const QRect& rect, QPainter* dc);

    // Position in Links() of the first link area containing `point` (edges included), or -1.
    int FindLinkAt(const QPoint& point) const;

    // Updates the hovered link for the pointer at `point`. When the hovered link changes,
    // the notify receiver gets the new link index (-2 when leaving every link); the caller
    // redraws, since hovered links use the "a:hover" rule. Returns true when the point is
    // on a link with a target: the caller shows HandCursor() then.
    bool TrackLinkHover(const QPoint& point);

    // Performs the action of the link area at `index` (as returned by FindLinkAt): an
    // "href" target is opened through the URL opener, a "msg" target is handed to the link
    // receiver. Returns false when the index is out of range, the link has no target or
    // no receiver, or opening failed; the caller reports a failed "href" to the user.
    bool FollowLink(int index);

    // --- settings -------------------------------------------------------------------
    void SetMaxWidth(int width);  // 0: no limit and no word wrapping (the default)
    int MaxWidth() const { return maxWidth_; }
    void SetTabWidth(int width);  // distance between tab stops, default 32
    int TabWidth() const { return tabWidth_; }
    // Disabled: every colour becomes the disabled colour, backgrounds are transparent and
    // pictures take the solid disabled look.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }
    void SetDisabledColour(ColorRef colour) { disabledColour_ = colour; }
    ColorRef DisabledColour() const { return disabledColour_; }
    // True (default): a line feed acts as <br> and a tab as <t>; false: both are removed.
    void SetConvertNewlines(bool convert) { convertNewlines_ = convert; }
    void SetNotify(NotifyReceiver receiver, int message, std::uintptr_t param);
    void SetLinkReceiver(LinkReceiver receiver, int message, std::uintptr_t param);
    void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    // Shadow of pictures whose style asks for one (defaults: offsets 4 and 4, blur 7 and 7,
    // darkness 50, gradient shadow on, colour RGB(128, 128, 128)). The colour sets how dark
    // the shadow is; `darkness` is kept with the other settings and not used by drawing.
    // `gradient` picks the soft (blurred) shadow for the style letter "s".
    void SetImageShadow(int dx, int dy, int blurX, int blurY, int darkness, bool gradient,
                        ColorRef colour);
    // Adds style-sheet rules; a rule replaces an earlier one with the same selector.
    void AddStyleRules(const QString& css) { styleSheet_.AddRules(css); }
    const CssStyleSheet& StyleSheet() const { return styleSheet_; }
    const ColourNameMap& ColourNames() const { return colourNames_; }

    // --- picture sources --------------------------------------------------------------
    // Resource ids: "idres=N" loads the Qt resource ":/res/N"; "iddll=N" loads
    // resourcePrefix + "/N" (the resource instance) unless "srcdll" names another prefix
    // starting with ":/". Files load through QImageReader.
    void SetResourceInstance(const QString& resourcePrefix) { resourceInstance_ = resourcePrefix; }
    // Pictures passed by "handle": the markup names the pointer value in hexadecimal, and
    // only pointers registered here are used (anything else draws nothing). The caller
    // keeps the pictures alive while the drawer may draw them.
    void RegisterHandle(const QIcon* icon);
    void RegisterHandle(const QImage* bitmap);
    void ClearHandles();
    // Strip used by "ilst" without a source of its own: cells of cx x cy.
    void SetImageList(const QImage& strip, int cx, int cy);
    // Texts of the "string" tag, by id.
    void SetStringResource(int id, const QString& text) { strings_[id] = text; }

    // --- results --------------------------------------------------------------------
    const std::vector<LineInfo>& Lines() const { return lines_; }
    const std::vector<TableLayout>& Tables() const { return tables_; }
    const std::vector<LinkArea>& Links() const { return links_; }
    int HoveredLink() const { return hoverLink_; }
    QCursor HandCursor() const { return QCursor(Qt::PointingHandCursor); }
    // The drawing utilities this drawer paints with (the message box fills its bands here).
    CPPDrawManager& DrawManager() { return drawManager_; }

    // Nesting limits: style tags beyond kMaxStyleDepth open saved styles are ignored;
    // tables nested deeper than kMaxTableDepth are laid out as plain text.
    static constexpr int kMaxStyleDepth = 4096;
    static constexpr int kMaxTableDepth = 16;
    static constexpr int kMaxFontPixels = 1000;

  private:
    struct AnimationEntry {
        int currentIndex = 0;
        int cellCount = 0;
        int speed = 0;
    };

    // layout of a whole text and of text flows (blocks and tables)
    QSize LayoutDocument(LayoutRun& run, const QRect& rect);
    QSize LayoutFlow(const QString& text, int from, int to, const QRect& rect, int wrapWidth,
                     int depth);

    // text blocks
    QSize LayoutTextBlock(const QString& text, int from, int to, const QRect& rect, int wrapWidth);
    void HandleTag(const HtmlToken& token);
    void HandleTextRun(QString run);
    void LayoutPiece(const QString& piece, bool lastOnLine);
    void StartLine();
    void EndLine(bool justify, int count);
    void AdvanceTab(int count);
    void LayoutRule(const QString& attributes);
    void MarkLineContent(int width);

    // styles
    void OpenStyleTag(const QString& group, int id, const QString& name, const QString& attributes);
    void CloseStyleTag(const QString& group);
    void ApplyRule(const QString& selector);
    void ApplyDeclaration(const QString& name, const QString& value);
    void ApplyFontAttributes(const QString& attributes);
    void ApplyLinkAttributes(const QString& attributes);
    void CreateFont();
    LengthContext CurrentLengthContext() const;
    void SetColour(ColorRef& field, const QString& value);

    // tables: the measuring pass records each table's geometry, the drawing pass places
    // and paints from it
    using CellVisitor =
        std::function<void(int row, const ScannedCell& cell, int colSpan, int rowSpan)>;
    QSize LayoutTable(const QString& text, int from, int to, const QRect& rect, int depth);
    QSize MeasureTable(const QString& text, const ScannedTable& scan, int index,
                       const TextStyle& tableStyle, int depth);
    QSize DrawTable(const QString& text, const ScannedTable& scan, int index,
                    const TextStyle& tableStyle, const QRect& rect, int depth);
    void ForEachTableCell(const ScannedTable& scan, int rows, const CellVisitor& visit);
    void ReadTableAttributes(const QString& attributes, bool isTable, int* colSpan, int* rowSpan);

    // pictures and strings
    // pictures go through resolving (finding and loading), sizing and placing
    void LayoutImageTag(int id, const QString& attributes);
    bool ResolvePicture(int id, const ImageAttributes& a, ResolvedPicture& picture) const;
    QString LibraryPath(const ImageAttributes& a, int resource) const;
    int ListCellIndex(const ImageAttributes& a, long long cellCount);
    QSize SizePicture(int id, const ImageAttributes& a, const ResolvedPicture& picture) const;
    void PlacePicture(int id, const ImageAttributes& a, const ResolvedPicture& picture, int index,
                      QSize size);
    void LayoutStringTag(const QString& attributes);

    // settings
    int maxWidth_ = 0;
    int tabWidth_ = 32;
    bool enabled_ = true;
    ColorRef disabledColour_ = 0x808080;
    bool convertNewlines_ = true;
    NotifyReceiver notify_;
    int notifyMessage_ = 0;
    std::uintptr_t notifyParam_ = 0;
    LinkReceiver linkReceiver_;
    int linkMessage_ = 0;
    std::uintptr_t linkParam_ = 0;
    UrlOpener urlOpener_;
    QString resourceInstance_;
    ShadowSpec shadow_;
    int shadowDarkness_ = 50;
    bool gradientShadow_ = true;
    std::map<std::uint64_t, const QIcon*> iconHandles_;
    std::map<std::uint64_t, const QImage*> bitmapHandles_;
    QImage imageList_;
    int imageListCx_ = 0;
    int imageListCy_ = 0;
    std::map<int, QString> strings_;

    CssStyleSheet styleSheet_;
    ColourNameMap colourNames_;
    CPPDrawManager drawManager_;
    HtmlPainter painter_{drawManager_};  // paints what the drawing pass places

    // what MeasureHtml recorded
    QString text_;
    bool discarded_ = true;
    std::vector<LineInfo> lines_;
    std::vector<TableLayout> tables_;
    std::vector<LinkArea> links_;
    std::vector<AnimationEntry> animations_;
    int hoverLink_ = -2;

    // the pass in progress (measuring or drawing); null between passes
    LayoutRun* run_ = nullptr;
};

}  // namespace qff
