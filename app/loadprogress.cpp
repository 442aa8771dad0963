// The busy cursor and the delayed progress window of a lasting load.
#include "loadprogress.h"

#include "resstrings.h"
#include "stringtable.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

// A load that ends sooner shows no progress window: it would only flash.
constexpr int kProgressDelayMs = 500;

} // namespace

LoadProgress::LoadProgress(QWidget* window)
    : m_window(window)
{
    m_showProgress.setSingleShot(true);
    connect(&m_showProgress, &QTimer::timeout, this, &LoadProgress::ShowProgressWindow);
}

LoadProgress::~LoadProgress()
{
    End();
}

void LoadProgress::Begin(const QString& fileName)
{
    End();
    m_fileName = fileName;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy = true;
    m_showProgress.start(kProgressDelayMs);
}

void LoadProgress::End()
{
    m_showProgress.stop();
    if (m_progress) {
        // Later, as this may run in a slot of the window itself (its Cancel).
        m_progress->hide();
        m_progress->deleteLater();
        m_progress.clear();
    }
    if (m_busy) {
        m_busy = false;
        QApplication::restoreOverrideCursor();
    }
}

void LoadProgress::ShowProgressWindow()
{
    m_progress = new QProgressDialog(LoadResString(IDS_LOADING).arg(QFileInfo(m_fileName).fileName()),
        LoadResString(IDS_CANCEL_LOAD), 0, 0, m_window);
    m_progress->setObjectName(QStringLiteral("loadProgress"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    connect(m_progress, &QProgressDialog::canceled, this, &LoadProgress::CancelClicked);
    m_progress->show();
}
