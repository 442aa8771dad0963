// The print dialog with the printer settings that last for the application's run.
#include "printdialog.h"

#include "printinfo.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinterInfo>

// Set by setNextAnswer and cleared by the next exec, so each answer serves exactly one dialog.
std::optional<PrintDialog::Answer> PrintDialog::s_nextAnswer;
PrintDialog::Request PrintDialog::s_lastRequest;

namespace {

// The choices of the last accepted dialog, offered again by the next one. Plain values rather than a
// QPrinter, so that nothing printer-related outlives the application object.
struct RememberedSettings {
    // False until a dialog is first accepted, so the first dialog shows the printer's own
    // defaults.
    bool valid = false;
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString printerName;
    QString outputFileName;
    QPageLayout pageLayout;
    int copies = 1;
    bool collate = true;
    QPrinter::ColorMode colorMode = QPrinter::Color;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
};

RememberedSettings& Remembered()
{
    static RememberedSettings settings;
    return settings;
}

void ApplyRemembered(QPrinter& printer)
{
    const RememberedSettings& settings = Remembered();
    if (!settings.valid) {
        return;
    }
    // A native printer is chosen by its name; any other remembered format, such as PDF, is set
    // directly.
    if (settings.format == QPrinter::NativeFormat && !settings.printerName.isEmpty()) {
        printer.setPrinterName(settings.printerName);
    } else {
        printer.setOutputFormat(settings.format);
    }
    printer.setOutputFileName(settings.outputFileName);
    printer.setPageLayout(settings.pageLayout);
    printer.setCopyCount(settings.copies);
    printer.setCollateCopies(settings.collate);
    printer.setColorMode(settings.colorMode);
    printer.setDuplex(settings.duplex);
}

void Remember(const QPrinter& printer)
{
    RememberedSettings& settings = Remembered();
    settings.valid = true;
    settings.format = printer.outputFormat();
    settings.printerName = printer.printerName();
    settings.outputFileName = printer.outputFileName();
    settings.pageLayout = printer.pageLayout();
    settings.copies = printer.copyCount();
    settings.collate = printer.collateCopies();
    settings.colorMode = printer.colorMode();
    settings.duplex = printer.duplex();
}

// A remembered output file name counts as printing to a file even in native format.
bool PrintsToFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
}

} // namespace

bool PrintDialog::exec(QWidget* parent, CPrintInfo* info)
{
    QPrinter& printer = info->m_printer;
    ApplyRemembered(printer);
    // The range is reset on every run because Remember does not keep it, so each dialog starts at
    // all pages.
    printer.setPrintRange(QPrinter::AllPages);

    bool pageRange = false;
    if (s_nextAnswer) {
        const Answer answer = *s_nextAnswer;
        s_nextAnswer.reset();
        // Recorded before the accepted check, so tests see what was offered even when the answer
        // cancels.
        s_lastRequest = { info->GetMinPage(), info->GetMaxPage() };
        if (!answer.accepted) {
            return false;
        }
        if (!answer.outputFileName.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(answer.outputFileName);
        }
        // Either bound being nonzero selects a range; 0 for both means all pages.
        if (answer.fromPage != 0 || answer.toPage != 0) {
            pageRange = true;
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(answer.fromPage, answer.toPage);
        }
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
            | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
        dialog.setMinMax(info->GetMinPage(), info->GetMaxPage());
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        // On the dialog path, the range choice is read back from the printer the dialog edited.
        pageRange = printer.printRange() == QPrinter::PageRange;
    }
    // Reached only on acceptance, so a cancelled dialog leaves the remembered settings as they
    // were.
    Remember(printer);

    if (pageRange) {
        // The dialog's int pages are narrowed to the quint16 that CPrintInfo holds.
        info->SetFromPage(static_cast<quint16>(printer.fromPage()));
        info->SetToPage(static_cast<quint16>(printer.toPage()));
    } else {
        info->SetFromPage(info->GetMinPage());
        info->SetToPage(info->GetMaxPage());
    }
    if (PrintsToFile(printer)) {
        // The file stands where a printer would: its name is the device, and there is no port.
        info->m_strDeviceName = printer.printerName().isEmpty()
            ? QFileInfo(printer.outputFileName()).fileName()
            : printer.printerName();
        info->m_strPortName.clear();
    } else {
        info->m_strDeviceName = printer.printerName();
        // The port is the printer's location as QPrinterInfo reports it.
        info->m_strPortName = QPrinterInfo::printerInfo(printer.printerName()).location();
    }
    return true;
}

void PrintDialog::setNextAnswer(const Answer& answer)
{
    s_nextAnswer = answer;
}

PrintDialog::Request PrintDialog::lastRequest()
{
    return s_lastRequest;
}
