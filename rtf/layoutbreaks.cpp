// Break opportunities in long unbroken runs and continuation paragraphs for long paragraphs.
#include "layoutbreaks.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <vector>

namespace rtf {

namespace {

constexpr QChar kZeroWidthSpace(0x200B);

// A piece must not start inside a character or its combining marks.
bool CannotStartPiece(const QString& text, int at)
{
    const QChar c = text.at(at);
    return c.isLowSurrogate() || c.isMark() || c.unicode() == 0x200D;
}

// The line-break opportunities of a paragraph's text, its end included.
template <typename F> void ForEachBreakOpportunity(const QString& text, F&& visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        visit(static_cast<int>(next));
        if (next >= text.size()) {
            break;
        }
    }
}

// Where U+200B goes in a paragraph's text: every kRunPiece characters of each run longer than
// kMaxUnbrokenRun.
std::vector<int> RunBreaks(const QString& text)
{
    std::vector<int> breaks;
    int previous = 0;
    ForEachBreakOpportunity(text, [&](int next) {
        if (next - previous > kMaxUnbrokenRun) {
            for (int at = previous + kRunPiece; at < next; at += kRunPiece) {
                while (at < next && CannotStartPiece(text, at)) {
                    ++at;
                }
                if (at < next) {
                    breaks.push_back(at);
                }
            }
        }
        previous = next;
    });
    return breaks;
}

// Inserts the breaks (offsets in the paragraph starting at `start`) fragment by fragment, from the
// last, so that each piece of text keeps its own format.
void InsertRunBreaks(QTextDocument& document, const QTextBlock& block, const std::vector<int>& breaks)
{
    struct Fragment {
        int offset;
        int length;
        QTextCharFormat format;
    };
    const int start = block.position();
    std::vector<Fragment> fragments;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid()) {
            fragments.push_back({ fragment.position() - start, fragment.length(), fragment.charFormat() });
        }
    }
    const QString text = block.text();
    QTextCursor cursor(&document);
    std::size_t end = breaks.size();
    for (auto fragment = fragments.rbegin(); fragment != fragments.rend() && end > 0; ++fragment) {
        std::size_t first = end;
        while (first > 0 && breaks[first - 1] > fragment->offset) {
            --first;
        }
        if (first == end) {
            continue;
        }
        const QStringView piece = QStringView(text).mid(fragment->offset, fragment->length);
        QString broken;
        broken.reserve(piece.size() + static_cast<qsizetype>(end - first));
        int from = 0;
        for (std::size_t i = first; i < end; ++i) {
            const int at = breaks[i] - fragment->offset;
            broken.append(piece.mid(from, at - from));
            broken.append(kZeroWidthSpace);
            from = at;
        }
        broken.append(piece.mid(from));
        cursor.setPosition(start + fragment->offset);
        cursor.setPosition(start + fragment->offset + fragment->length, QTextCursor::KeepAnchor);
        cursor.insertText(broken, fragment->format);
        end = first;
    }
}

// Continues the paragraph at `start` in new paragraphs at break opportunities, each at most
// kMaxParagraphChars long where the text allows; returns the last of them.
QTextBlock SplitLongParagraph(QTextDocument& document, int start)
{
    const QTextBlock block = document.findBlock(start);
    const QString text = block.text();
    if (text.size() <= kMaxParagraphChars) {
        return block;
    }
    // At the last opportunity that keeps a piece within the limit.
    std::vector<int> splits;
    int last = 0;
    int previous = 0;
    ForEachBreakOpportunity(text, [&](int next) {
        if (next - last > kMaxParagraphChars && previous > last) {
            splits.push_back(previous);
            last = previous;
        }
        previous = next;
    });
    QTextCursor cursor(&document);
    for (auto split = splits.rbegin(); split != splits.rend(); ++split) {
        cursor.setPosition(start + *split);
        QTextBlockFormat continued = cursor.blockFormat();
        continued.setTopMargin(0);
        continued.setTextIndent(0);
        continued.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        cursor.insertBlock(continued, cursor.charFormat());
        if (QTextList* list = cursor.currentList()) {
            // The rest of an item, not a new one.
            const int indent = list->format().indent();
            list->remove(cursor.block());
            QTextBlockFormat format = cursor.blockFormat();
            format.setIndent(indent);
            cursor.setBlockFormat(format);
        }
    }
    QTextBlock piece = document.findBlock(start);
    for (std::size_t i = 0; i < splits.size(); ++i) {
        QTextBlockFormat format = piece.blockFormat();
        format.setBottomMargin(0);
        cursor.setPosition(piece.position());
        cursor.setBlockFormat(format);
        piece = piece.next();
    }
    return piece;
}

} // namespace

void AddLayoutBreaks(QTextDocument& document, const std::stop_token& stop)
{
    // One edit block: a cursor outside one asks the layout of the paragraph it stands in for its
    // place, and a long paragraph would be laid out again at every edit.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid() && !stop.stop_requested();
         block = block.next()) {
        if (block.length() - 1 <= kMaxUnbrokenRun) {
            continue;
        }
        const int start = block.position();
        const std::vector<int> breaks = RunBreaks(block.text());
        if (!breaks.empty()) {
            InsertRunBreaks(document, block, breaks);
        }
        block = SplitLongParagraph(document, start);
    }
    edit.endEditBlock();
}

} // namespace rtf
