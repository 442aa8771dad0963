// The print dialog, run with the printer settings remembered for as long as the application runs, and
// a seam that lets tests and benchmarks answer it without a modal loop.
#pragma once

#include <QString>
#include <optional>

class CPrintInfo;
class QWidget;

class PrintDialog {
public:
    struct Answer {
        bool accepted = true;
        // A PDF file to print to; empty keeps the remembered printer.
        QString outputFileName;
        // A page range; 0 for both means all pages.
        int fromPage = 0;
        int toPage = 0;
    };
    struct Request {
        int minPage = 0;
        int maxPage = 0;
    };

    // Offers the pages info's minimum to maximum; on OK sets up info's printer, its from and to pages
    // (minimum and maximum when all pages are chosen), device name and port, and returns true.
    static bool exec(QWidget* parent, CPrintInfo* info);

    // Tests: the next dialog is not shown and answers with `answer`.
    static void setNextAnswer(const Answer& answer);
    // Tests: what the last dialog answered through setNextAnswer offered.
    static Request lastRequest();

private:
    static std::optional<Answer> s_nextAnswer;
    static Request s_lastRequest;
};
