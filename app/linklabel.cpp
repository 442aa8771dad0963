// Link labels of the About box and the opening of their targets.
#include "linklabel.h"

#include "messagebox.h"
#include "platform/desktop.h"
#include "resstrings.h"
#include "stringtable.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimerEvent>

namespace {

constexpr int kHoverCheckMs = 100;
// Codes of the opening attempts, as the error table knows them.
constexpr int kFileNotFound = 2;
constexpr int kNoAssociation = 31;

} // namespace

// Plain text keeps the target from being read as markup. Mouse tracking delivers moves without a
// button held, which starts the hover.
CLinkLabel::CLinkLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
}

// With both the text and the target empty, both stay empty. m_attached is set before FitToText,
// which does nothing until then.
void CLinkLabel::Attach()
{
    if (m_strTarget.isEmpty()) {
        m_strTarget = text();
    }
    if (text().isEmpty()) {
        setText(m_strTarget);
    }
    m_StdFont = font();
    m_UnderlineFont = font();
    m_UnderlineFont.setUnderline(true);
    m_attached = true;
    FitToText();
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_strTarget);
    ApplyColour();
}

void CLinkLabel::SetLinkTarget(const QString& target)
{
    // The shown text is kept; only the tooltip and the fitted size follow the new target.
    m_strTarget = target;
    if (m_attached) {
        FitToText();
        setToolTip(m_strTarget);
    }
}

void CLinkLabel::SetUnderlineMode(int mode)
{
    // Before Attach the mode is only stored, since the fonts are not yet taken from the label.
    if (mode == m_nUnderline) {
        return;
    }
    if (m_attached) {
        setFont(mode == 1 ? m_UnderlineFont : m_StdFont);
        update();
    }
    m_nUnderline = mode;
}

QColor CLinkLabel::CurrentColour() const
{
    // Hover wins over visited, and visited over the plain link colour.
    if (m_bOver) {
        return m_crHoverColour;
    }
    return m_bVisited ? m_crVisitedColour : m_crLinkColour;
}

void CLinkLabel::ApplyColour()
{
    QPalette colours = palette();
    // QLabel draws its text in the palette's WindowText colour.
    colours.setColor(QPalette::WindowText, CurrentColour());
    setPalette(colours);
}

void CLinkLabel::FitToText()
{
    if (!m_attached || !m_bAdjustToFit) {
        return;
    }
    // Measured with the underlined font, so the size holds whether or not the text is underlined.
    const QSize textSize = QFontMetrics(m_UnderlineFont).size(Qt::TextSingleLine, text());
    const QMargins frame = contentsMargins();
    const int width = textSize.width() + frame.left() + frame.right();
    const int height = textSize.height() + frame.top() + frame.bottom();
    QRect area = geometry();
    // Centring shrinks the area by half the difference on each side: a height of 30 around text 16
    // high loses 7 above and 7 below.
    if (alignment() & Qt::AlignVCenter) {
        area.adjust(0, (area.height() - height) / 2, 0, -(area.height() - height) / 2);
    } else {
        area.setHeight(height);
    }
    if (alignment() & Qt::AlignHCenter) {
        area.adjust((area.width() - width) / 2, 0, -(area.width() - width) / 2, 0);
    } else if (alignment() & Qt::AlignRight) {
        // Right-aligned, the area keeps its right edge and its left edge moves to fit the width.
        area.setLeft(area.right() - width + 1);
    } else {
        area.setWidth(width);
    }
    setGeometry(area);
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    // Only the first move in starts the hover. No leave event is handled, so a timer checks every
    // 100 ms where the pointer is.
    if (!m_bOver) {
        m_bOver = true;
        if (m_nUnderline == -1) {
            setFont(m_UnderlineFont);
        }
        ApplyColour();
        update();
        m_timer.start(kHoverCheckMs, this);
    }
    QLabel::mouseMoveEvent(event);
}

void CLinkLabel::timerEvent(QTimerEvent* event)
{
    // Other timers of the label go to QLabel.
    if (event->timerId() != m_timer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_bOver = false;
        m_timer.stop();
        // Mode 1 keeps the underline after the pointer leaves; modes -1 and 0 go back to the plain
        // font.
        if (m_nUnderline != 1) {
            setFont(m_StdFont);
        }
        ApplyColour();
        update();
    }
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left button released inside the label opens it, so a press dragged off the label
    // opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        OnLinkClicked();
    }
}

void CLinkLabel::OnLinkClicked()
{
    m_bOver = false;
    const int result = OpenLinkTarget(m_strTarget);
    // Any result above 32 counts as opened, and a failure also clears an earlier visited state.
    m_bVisited = result > 32;
    ApplyColour();
    update();
    if (!m_bVisited) {
        QApplication::beep();
        ShowOpenError(window(), result);
    }
    emit linkOpened(m_bVisited);
}

int CLinkLabel::OpenLinkTarget(const QString& target)
{
    if (Platform::OpenWithDesktop(QUrl(target))) {
        return kOpenedCode;
    }
    // The browser gets the target as its last argument. No browser command gives kNoAssociation,
    // and a failed start gives kFileNotFound.
    QStringList command = Platform::DefaultBrowserCommand();
    if (command.isEmpty()) {
        return kNoAssociation;
    }
    command.append(target);
    return Platform::StartDetached(command) ? kOpenedCode : kFileNotFound;
}

QString CLinkLabel::OpenErrorText(int code)
{
    // Codes outside the table, such as kOpenedCode, read as "Unknown Error (33) occurred."
    switch (code) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral(
            "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
            "being processed.");
    case 31:
        return QStringLiteral("There is no application associated\nwith the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

void CLinkLabel::ShowOpenError(QWidget* parent, int code)
{
    MessageBox::show(parent, QMessageBox::Warning, LoadResString(IDS_CAPTION),
        QStringLiteral("Unable to open hyperlink:\n\n") + OpenErrorText(code));
}
