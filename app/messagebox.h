// Message boxes of the application, with a seam that lets tests answer them without a modal loop.
#pragma once

#include <utility>

#include <QList>
#include <QMessageBox>
#include <QString>

class MessageBox {
public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    // Shows a modal box with the given icon and buttons and returns the button chosen.
    // `buttonTexts` names standard buttons whose own text would not say what they do here.
    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
        const QList<std::pair<QMessageBox::StandardButton, QString>>& buttonTexts = {});

    // Tests: the next box is not shown but recorded, and answers with `button`. Several calls queue
    // answers for the boxes that follow, in order.
    static void setNextAnswer(QMessageBox::StandardButton button);
    // Tests: the boxes answered through setNextAnswer, oldest first.
    static QList<Shown> takeShown();
    // Tests: while on, a box with no answer set is not shown either but recorded and answered with
    // NoButton, so that a test that did not expect it fails at once instead of waiting on a modal loop.
    static void setFailUnanswered(bool on);
    static QList<Shown> takeUnanswered();

private:
    static QList<QMessageBox::StandardButton> s_nextAnswers;
    static QList<Shown> s_shown;
    static bool s_failUnanswered;
    static QList<Shown> s_unanswered;
};
