// Message boxes with a test seam.
#include "messagebox.h"

#include <QAbstractButton>

// Answers queued by setNextAnswer, taken oldest first by show; each queued answer answers one box.
QList<QMessageBox::StandardButton> MessageBox::s_nextAnswers;
QList<MessageBox::Shown> MessageBox::s_shown;
bool MessageBox::s_failUnanswered = false;
QList<MessageBox::Shown> MessageBox::s_unanswered;

QMessageBox::StandardButton MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
    const QList<std::pair<QMessageBox::StandardButton, QString>>& buttonTexts)
{
    // A queued answer wins over setFailUnanswered. With two answers queued and three boxes asked
    // for, the first two are recorded in s_shown and never built, and the third goes on to the
    // checks below.
    if (!s_nextAnswers.isEmpty()) {
        const QMessageBox::StandardButton answer = s_nextAnswers.takeFirst();
        s_shown.append({ title, text, icon });
        return answer;
    }
    if (s_failUnanswered) {
        s_unanswered.append({ title, text, icon });
        return QMessageBox::NoButton;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    // Texts name files from strangers' messages: a name such as "<img src=...>" stays text.
    box.setTextFormat(Qt::PlainText);
    // A pair naming a button that is not in `buttons` is skipped, because box.button gives null
    // for it.
    for (const auto& [button, buttonText] : buttonTexts) {
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(buttonText);
        }
    }
    // With NoButton, QMessageBox picks its own default button.
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton button)
{
    s_nextAnswers.append(button);
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    // The record is handed over and left empty, so each take returns only the boxes recorded since
    // the last take.
    return std::exchange(s_shown, {});
}

void MessageBox::setFailUnanswered(bool on)
{
    s_failUnanswered = on;
}

QList<MessageBox::Shown> MessageBox::takeUnanswered()
{
    return std::exchange(s_unanswered, {});
}
