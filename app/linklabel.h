// A text label that looks and acts like a hyperlink: coloured, underlined, hand cursor, tooltip.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QLabel>

class CLinkLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int kOpenedCode = 33; // results above 32 mean the target was opened

    explicit CLinkLabel(QWidget* parent = nullptr);

    // Takes over the label as placed in its dialog: target from the text (or the other way round),
    // fonts, size fitted to the text, cursor and tooltip.
    void Attach();
    void SetLinkTarget(const QString& target);
    QString LinkTarget() const { return m_strTarget; }
    // -1: underlined while the pointer is over it; 0: never; 1: always.
    void SetUnderlineMode(int mode);
    int UnderlineMode() const { return m_nUnderline; }
    bool IsOver() const { return m_bOver; }
    bool IsVisited() const { return m_bVisited; }
    QColor CurrentColour() const;

    // Opens a target with the desktop's handler, else with the default browser's command.
    // Returns kOpenedCode when it was opened, else an error code for OpenErrorText.
    static int OpenLinkTarget(const QString& target);
    // The text that follows "Unable to open hyperlink:\n\n" for an error code.
    static QString OpenErrorText(int code);
    static void ShowOpenError(QWidget* parent, int code);

signals:
    void linkOpened(bool opened);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnLinkClicked();
    void FitToText();
    void ApplyColour();

    QColor m_crLinkColour { 0, 0, 238 };
    QColor m_crVisitedColour { 85, 26, 139 };
    QColor m_crHoverColour { 255, 0, 0 };
    bool m_bOver = false;
    bool m_bVisited = false;
    int m_nUnderline = -1;
    bool m_bAdjustToFit = true;
    QString m_strTarget;
    QFont m_UnderlineFont;
    QFont m_StdFont;
    QBasicTimer m_timer;
    bool m_attached = false;
};
