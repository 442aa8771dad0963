// What one print command knows about its printer and its pages.
#pragma once

#include <QPrinter>
#include <QString>
#include <QtGlobal>

class CPrintInfo {
public:
    CPrintInfo()
        : m_printer(QPrinter::HighResolution)
    {
    }
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    // Page numbers are 16-bit, as the print dialog holds them.
    quint16 GetMinPage() const { return m_nMinPage; }
    quint16 GetMaxPage() const { return m_nMaxPage; }
    quint16 GetFromPage() const { return m_nFromPage; }
    quint16 GetToPage() const { return m_nToPage; }
    void SetMinPage(quint16 page) { m_nMinPage = page; }
    void SetMaxPage(quint16 page) { m_nMaxPage = page; }
    void SetFromPage(quint16 page) { m_nFromPage = page; }
    void SetToPage(quint16 page) { m_nToPage = page; }

    // The printer chosen in the print dialog: the device every page is drawn on.
    QPrinter m_printer;
    // The printer's name and where it is reached ("port"); the port is empty when printing to a file.
    QString m_strDeviceName;
    QString m_strPortName;
    // The page being printed, and whether the job goes on to it.
    unsigned m_nCurPage = 1;
    bool m_bContinuePrinting = true;

private:
    quint16 m_nMinPage = 1;
    quint16 m_nMaxPage = 65535;
    quint16 m_nFromPage = 1;
    quint16 m_nToPage = 65535;
};
