/*
 * Finds the structure of one table in markup without building a tree: the attribute text of the
 * table, its rows and cells, and where each cell's content lies. ScanTable first records the range
 * of every nested table. It then searches rows and cells only outside those ranges, so a nested
 * table's tags stay inside the enclosing cell's content. Every search is bounded by `to`, which
 * also stands for a missing end.
 */
#include "htmlbox/HtmlTableScanner.h"

#include <algorithm>
#include <utility>

namespace qff {

namespace {

// First unescaped occurrence of `pattern` in [from, to), or -1.
int FindTag(const QString& text, QLatin1String pattern, int from, int to) {
    while (from < to) {
        // Bounded search: a miss costs the range, never the rest of the text.
        const qsizetype hit = QStringView(text).mid(from, to - from).indexOf(pattern);
        if (hit < 0) {
            return -1;
        }
        const int p = from + static_cast<int>(hit);
        // A match preceded by "<" is the escaped "<<table" form; it is skipped and searching
        // resumes one character later.
        if (p == 0 || text.at(p - 1) != QLatin1Char('<')) {
            return p;
        }
        from = p + 1;
    }
    return -1;
}

// Finds the next ">" for queries that mostly move forward; remembers the last answer so
// that many tags without a ">" do not rescan the same text.
class GreaterFinder {
  public:
    explicit GreaterFinder(const QString& text) : text_(text) {}
    int Find(int from) {
        // No ">" lies between lastFrom_ and lastResult_, so the cached answer holds for later
        // starts. If Find(10) returned 50, Find(20) returns 50 without searching, while Find(60)
        // searches again.
        if (from >= lastFrom_ && (lastResult_ < 0 || lastResult_ >= from) && lastFrom_ >= 0) {
            return lastResult_;
        }
        lastFrom_ = from;
        lastResult_ = static_cast<int>(text_.indexOf(QLatin1Char('>'), from));
        return lastResult_;
    }

  private:
    const QString& text_;
    int lastFrom_ = -1;
    int lastResult_ = -1;
};

int PastTagWith(GreaterFinder& greater, int pos, int to) {
    const int gt = greater.Find(pos);
    // With no ">" before `to`, the tag runs to `to`, so callers never move past it.
    return gt < 0 || gt >= to ? to : gt + 1;
}

QString TagAttributes(const QString& text, GreaterFinder& greater, int nameEnd, int to) {
    const int gt = greater.Find(nameEnd);
    const int stop = gt < 0 || gt > to ? to : gt;
    QString attributes = text.mid(nameEnd, stop - nameEnd);
    int i = 0;
    while (i < attributes.size() && attributes.at(i) == QLatin1Char(' ')) {
        ++i;
    }
    return attributes.mid(i);
}

using Range = std::pair<int, int>;

// Finds `pattern` outside the nested tables of `nested` (sorted, disjoint ranges).
class TopLevelFinder {
  public:
    TopLevelFinder(const QString& text, std::vector<Range> nested)
        : text_(text), nested_(std::move(nested)) {}

    int Find(QLatin1String pattern, int from, int to) const {
        while (true) {
            const int p = FindTag(text_, pattern, from, to);
            if (p < 0) {
                return -1;
            }
            // upper_bound finds the first range starting after p, so the one before it is the last
            // range starting at or before p. With ranges (10,40) and (60,90), a hit at 25 is
            // inside a range and searching resumes at 40; a hit at 50 is returned.
            auto it = std::upper_bound(nested_.begin(), nested_.end(), Range{p, INT32_MAX});
            if (it != nested_.begin() && std::prev(it)->second > p) {
                from = std::prev(it)->second;
                continue;
            }
            return p;
        }
    }

  private:
    const QString& text_;
    std::vector<Range> nested_;
};

// End of a balanced open/close pair starting after the opening at `from`.
int MatchClose(const TopLevelFinder& finder, QLatin1String open, QLatin1String close, int from,
               int to) {
    // The opening tag is already consumed, hence depth 1. -2 marks a hit not yet searched and -1
    // marks one that no longer exists, so that pattern is never searched again.
    int depth = 1;
    int pos = from;
    int nextOpen = -2;
    int nextClose = -2;
    while (true) {
        if (nextClose != -1 && nextClose < pos) {
            nextClose = finder.Find(close, pos, to);
        }
        if (nextClose < 0) {
            return to;
        }
        if (nextOpen != -1 && nextOpen < pos) {
            nextOpen = finder.Find(open, pos, to);
        }
        // An opening before the next closing goes one level deeper. After "<tr", for
        // ">a<tr>b</tr>c</tr>" the first "</tr" brings the depth back to 1 and the second is
        // returned.
        if (nextOpen >= 0 && nextOpen < nextClose) {
            ++depth;
            pos = nextOpen + open.size();
        } else {
            if (--depth == 0) {
                return nextClose;
            }
            pos = nextClose + close.size();
        }
    }
}

}  // namespace

int FindTableStart(const QString& text, int from, int to) {
    return FindTag(text, QLatin1String("<table"), from, to);
}

int FindTableEnd(const QString& text, int from, int to) {
    TopLevelFinder plain(text, {});
    return MatchClose(plain, QLatin1String("<table"), QLatin1String("</table"), from, to);
}

int PastTag(const QString& text, int pos, int to) {
    const int gt = text.indexOf(QLatin1Char('>'), pos);
    return gt < 0 || gt >= to ? to : gt + 1;
}

ScannedTable ScanTable(const QString& text, int from, int to) {
    ScannedTable table;
    GreaterFinder greater(text);
    // `from` must point at "<table"; its six characters are skipped to reach the attributes.
    const int nameEnd = from + 6;  // after "<table"
    table.attributes = TagAttributes(text, greater, nameEnd, to);
    const int content = PastTagWith(greater, nameEnd, to);

    std::vector<Range> nested;
    // Each nested table is skipped whole before the next search, which makes the ranges sorted and
    // disjoint, as TopLevelFinder needs. Taking at least start + 6 keeps the loop moving.
    for (int pos = content; pos < to;) {
        const int start = FindTableStart(text, pos, to);
        if (start < 0) {
            break;
        }
        const int end = FindTableEnd(text, start + 6, to);
        const int past = PastTagWith(greater, end, to);
        nested.emplace_back(start, past);
        pos = std::max(past, start + 6);
    }
    const TopLevelFinder finder(text, std::move(nested));

    for (int pos = content; pos < to;) {
        const int rowStart = finder.Find(QLatin1String("<tr"), pos, to);
        if (rowStart < 0) {
            break;
        }
        ScannedRow row;
        row.attributes = TagAttributes(text, greater, rowStart + 3, to);
        const int rowContent = PastTagWith(greater, rowStart + 3, to);
        const int rowEnd =
            MatchClose(finder, QLatin1String("<tr"), QLatin1String("</tr"), rowStart + 3, to);
        for (int cellPos = rowContent; cellPos < rowEnd;) {
            const int cellStart = finder.Find(QLatin1String("<td"), cellPos, rowEnd);
            if (cellStart < 0) {
                break;
            }
            ScannedCell cell;
            cell.attributes = TagAttributes(text, greater, cellStart + 3, rowEnd);
            cell.contentStart = PastTagWith(greater, cellStart + 3, rowEnd);
            // A cell without "</td" runs to the end of its row. The next search then starts at
            // rowEnd, which ends the loop.
            const int cellEnd = finder.Find(QLatin1String("</td"), cell.contentStart, rowEnd);
            cell.contentEnd = cellEnd < 0 ? rowEnd : cellEnd;
            row.cells.push_back(std::move(cell));
            cellPos = std::max(cellEnd < 0 ? rowEnd : cellEnd + 4, cellStart + 3);
        }
        table.rows.push_back(std::move(row));
        // Skips the four characters of "</tr". An unclosed row ends the table's rows.
        pos = rowEnd >= to ? to : rowEnd + 4;
    }
    return table;
}

}  // namespace qff
