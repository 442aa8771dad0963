// One print command: the print dialog, the spooling loop with its progress dialog, and cancelling.
// What is printed is left to derived jobs.
#pragma once

#include <QString>

class CPrintInfo;
class QPainter;
class QWidget;

// Lets waiting events through (the progress dialog's cancel among them); false once the job has been
// cancelled.
bool PrintAbortProc();

class CPrintJob {
public:
    // `mainWnd` is disabled while pages are printed and parents the job's dialogs; it may be null.
    explicit CPrintJob(QWidget* mainWnd);
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;

    // The whole print command; every outcome shows on screen or on paper.
    virtual void OnFilePrint();
    // Draws the current page. `dc` paints on the whole sheet, its origin at the paper's corner.
    virtual void OnPrint(QPainter* dc, CPrintInfo* pInfo);
    // Called once after the document has ended or has failed to start.
    virtual void OnEndPrinting(QPainter* dc, CPrintInfo* pInfo);
    // Called once the printer is chosen, before the document starts; `dc` is not yet active, the
    // printer's measures are those of pInfo's printer.
    virtual void OnBeginPrinting(QPainter* dc, CPrintInfo* pInfo);
    // Obtains the printer; false ends the command silently.
    virtual bool OnPreparePrinting(CPrintInfo* pInfo);
    virtual ~CPrintJob();

    bool DoPreparePrinting(CPrintInfo* pInfo);
    void OnPrepareDC(QPainter* dc, CPrintInfo* pInfo);

    // The spooler's name of the document and the first value of the progress dialog's first line.
    QString m_strDocName;

protected:
    QWidget* m_mainWnd;
};
