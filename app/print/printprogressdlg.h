// The modeless dialog that shows a print job's progress and lets the user cancel it.
#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;

namespace Ui {
class CPrintProgressDlg;
}

// The cancel flag of the print job running at the time: cleared by a new progress dialog, set by its
// cancel, read between pages.
extern bool g_printAborted;

class CPrintProgressDlg : public QDialog {
    Q_OBJECT

public:
    // No parent, so that the dialog stays usable while the main window is disabled; it is centred over
    // `centreOn` (the screen when there is none).
    explicit CPrintProgressDlg(QWidget* centreOn = nullptr);
    ~CPrintProgressDlg() override;

    // The pages started, out of the job's page count.
    QProgressBar* m_progress;

    // The share done (its text is "100 %" until the first page).
    QLabel* ShareText() const;
    // The first status line; its text is the format of the line.
    QLabel* PrinterText() const;
    // The second status line; its text is the format of the line until the first page.
    QLabel* PageText() const;

public slots:
    // The cancel button, Escape and the close box all end here.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::CPrintProgressDlg> m_ui;
    QWidget* m_centreOn;
};
