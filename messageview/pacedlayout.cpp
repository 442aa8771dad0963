// Takes over the document layout's background steps: a filter on the layout's timer events lays
// out pieces of a measured size until the turn's time is spent.
#include "pacedlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int kMinPiece = 256; // characters
constexpr int kMaxPiece = 1 << 14;

bool IsLaidOut(const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    return layout != nullptr && layout->lineCount() > 0;
}

class LayoutPacer final : public QObject {
public:
    explicit LayoutPacer(QTextDocument& document)
        : QObject(&document)
        , m_document(document)
    {
        document.documentLayout()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The layout's timers are its background steps and its size report; while paragraphs wait
        // for their layout, both are taken over here (the size report follows each piece).
        if (event->type() != QEvent::Timer || watched != m_document.documentLayout() || m_stuck
            || IsLaidOut(m_document.lastBlock())) {
            return false;
        }
        // A layout begun again (the view's width changed) starts again from Qt's smallest step.
        const int waiting = FirstWaitingBlock().position();
        if (waiting < m_lastWaiting) {
            m_growing = true;
        }
        m_lastWaiting = waiting;
        if (m_growing) {
            // Qt's own background steps start at a thousand characters and double each time, and
            // every step also walks all of the document's tables (frames): left at its smallest, a
            // body of many tables takes time growing with the square of its size. Its own steps are
            // taken until one lays out a piece's worth or half a turn; the pieces asked for later
            // are laid out in steps of that size.
            QElapsedTimer step;
            step.start();
            m_document.documentLayout()->event(event);
            const int advanced = FirstWaitingBlock().position() - waiting;
            if (advanced >= kMaxPiece || step.elapsed() >= kLayoutTurnMs / 2) {
                m_growing = false;
            }
            return true;
        }
        LayOutOneTurn();
        return true;
    }

private:
    // The layout proceeds in document order: the paragraphs laid out are a prefix.
    QTextBlock FirstWaitingBlock() const
    {
        int low = 0;
        int high = m_document.blockCount() - 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (IsLaidOut(m_document.findBlockByNumber(middle))) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return m_document.findBlockByNumber(low);
    }

    void LayOutOneTurn()
    {
        QAbstractTextDocumentLayout* layout = m_document.documentLayout();
        const int end = std::max(0, m_document.characterCount() - 1);
        int position = FirstWaitingBlock().position();
        qreal reached = 0;
        QElapsedTimer turn;
        turn.start();
        qint64 spent = 0;
        // A piece is not started when one like the last would end past the turn's time.
        while (turn.elapsed() + spent < kLayoutTurnMs && !IsLaidOut(m_document.lastBlock())) {
            if (position >= end) {
                // Asked for the end and still waiting: what remains is not ours to lay out.
                m_stuck = true;
                break;
            }
            QElapsedTimer piece;
            piece.start();
            const QTextBlock target = m_document.findBlock(std::min(position + m_piece, end));
            reached = layout->blockBoundingRect(target).bottom();
            position = target.position() + target.length();
            spent = piece.elapsed();
            if (spent < kLayoutTurnMs / 4) {
                m_piece = std::min(m_piece * 2, kMaxPiece);
            } else if (spent > kLayoutTurnMs / 2) {
                m_piece = std::max(m_piece / 2, kMinPiece);
            }
        }
        // The view sizes its scroll bars from what is laid out so far (asking the layout for the
        // document's size would lay out the rest at once).
        emit layout->documentSizeChanged(QSizeF(m_document.pageSize().width(), reached));
    }

    QTextDocument& m_document;
    int m_piece = 2048;
    bool m_stuck = false;
    bool m_growing = true;
    int m_lastWaiting = 0;
};

} // namespace

void PaceLayout(QTextDocument& document)
{
    new LayoutPacer(document); // owned by the document
}
