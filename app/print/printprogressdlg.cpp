// The print progress dialog.
#include "printprogressdlg.h"

#include "ui_printprogressdlg.h"

#include <QGuiApplication>
#include <QScreen>

bool g_printAborted = false;

CPrintProgressDlg::CPrintProgressDlg(QWidget* centreOn)
    : QDialog(nullptr)
    , m_ui(std::make_unique<Ui::CPrintProgressDlg>())
    , m_centreOn(centreOn)
{
    m_ui->setupUi(this);
    m_progress = m_ui->progress;
    // Asks for a title bar carrying only the system menu and a close box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CPrintProgressDlg::reject);
    // Cleared before the job's loop first calls PrintAbortProc, so a cancel left over from an
    // earlier job cannot stop this one.
    g_printAborted = false;
}

CPrintProgressDlg::~CPrintProgressDlg() = default;

QLabel* CPrintProgressDlg::ShareText() const
{
    return m_ui->shareText;
}

QLabel* CPrintProgressDlg::PrinterText() const
{
    return m_ui->printerText;
}

QLabel* CPrintProgressDlg::PageText() const
{
    return m_ui->pageText;
}

void CPrintProgressDlg::reject()
{
    // Set before the dialog hides, so the print loop stops at its next PrintAbortProc check, once
    // the page being drawn is done.
    g_printAborted = true;
    QDialog::reject();
}

void CPrintProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QRect area;
    if (m_centreOn != nullptr) {
        area = m_centreOn->window()->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // With neither a window nor a primary screen the area stays invalid, and the window system
    // places the dialog.
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}
