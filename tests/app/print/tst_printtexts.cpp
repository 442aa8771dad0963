// The print job's arithmetic: page ranges, the share done, the time left and template filling.
#include "formattemplate.h"
#include "pagerange.h"
#include "progresstext.h"

#include <QTest>

class TestPrintTexts : public QObject {
    Q_OBJECT

private slots:
    void pageRange_data();
    void pageRange();
    void timeLeft_data();
    void timeLeft();
    void shareDone();
    void formatTemplate_data();
    void formatTemplate();
};

void TestPrintTexts::pageRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("maxPage");
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("end");
    QTest::addColumn<int>("step");
    QTest::addColumn<uint>("count");

    // Arguments are from and to as the dialog returns them, 1 as the lowest page, and maxPage as
    // the body's page count. start and end bound a walk by step that stops before end, and count
    // is the number of pages. All pages of three give start 1, end 4, step 1 and a count of 3.
    QTest::newRow("all pages of three") << 1 << 65535 << 3 << 1u << 4u << 1 << 3u;
    QTest::newRow("2 to 3 of five") << 2 << 3 << 5 << 2u << 4u << 1 << 2u;
    // 9 to 12 of five falls back to page 5 alone: start 5, end 6, count 1.
    QTest::newRow("range beyond the end gives the last page") << 9 << 12 << 5 << 5u << 6u << 1 << 1u;
    QTest::newRow("range reaching beyond the end is cut") << 4 << 9 << 5 << 4u << 6u << 1 << 2u;
    // An empty body has maxPage 0 and prints page 0 once, which is the blank sheet.
    QTest::newRow("empty body prints page 0 once") << 1 << 65535 << 0 << 0u << 1u << 1 << 1u;
    // A backward range walks down. 3 to 1 gives step -1 and end 0, one past page 1 on that side,
    // for a count of 3.
    QTest::newRow("backward range") << 3 << 1 << 5 << 3u << 0u << -1 << 3u;
    // When maxPage equals the dialog's upper bound of 65535, end stays at 65535 instead of 65536,
    // so the count is 65534.
    QTest::newRow("pages never counted stay open") << 1 << 65535 << 65535 << 1u << 65535u << 1 << 65534u;
}

void TestPrintTexts::pageRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, maxPage);
    // The pages are passed as quint16, and 1 is the lowest page.
    const PageRange range = ComputePageRange(
        static_cast<quint16>(from), static_cast<quint16>(to), 1, static_cast<quint16>(maxPage));
    QTEST(range.start, "start");
    QTEST(range.end, "end");
    QTEST(range.step, "step");
    QTEST(range.count, "count");
}

void TestPrintTexts::timeLeft_data()
{
    QTest::addColumn<uint>("pagesStarted");
    QTest::addColumn<uint>("pageCount");
    QTest::addColumn<uint>("averageMs");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first page of three") << 1u << 3u << 0u << QString() << "??";
    // The pages left include the current one, counted as pageCount - pagesStarted + 1. Here that
    // is 2 pages × 30000 ms = 60 s, which still stays in seconds.
    QTest::newRow("exactly 60 seconds") << 2u << 3u << 30000u << "??"
                                        << "60 seconds";
    // 2 pages × 30500 ms = 61 s, the first value that switches to minutes.
    QTest::newRow("61 seconds") << 1u << 2u << 30500u << "??"
                                << "1 minutes, 1 seconds";
    QTest::newRow("under a second") << 2u << 3u << 499u << "5 seconds"
                                    << "??";
    // Page 3 of 3 leaves one page: 1 × 2000 ms = 2 seconds.
    QTest::newRow("last page counts itself") << 3u << 3u << 2000u << "??"
                                             << "2 seconds";
    // A one-page job with no average returns the previous text, which here is empty.
    QTest::newRow("one-page job keeps the text") << 1u << 1u << 0u << QString() << QString();
    QTest::newRow("one-page job over a minute") << 1u << 1u << 125000u << QString() << "2 minutes, 5 seconds";
    // 1000 pages × 10000 ms = 10000 s, shown as 166 minutes and 40 seconds. No hours unit is used.
    QTest::newRow("hours in minutes") << 1u << 1000u << 10000u << "??"
                                      << "166 minutes, 40 seconds";
}

void TestPrintTexts::timeLeft()
{
    QFETCH(uint, pagesStarted);
    QFETCH(uint, pageCount);
    QFETCH(uint, averageMs);
    QFETCH(QString, previous);
    QTEST(TimeLeftText(pagesStarted, pageCount, averageMs, previous), "expected");
}

void TestPrintTexts::shareDone()
{
    // The percentage is truncated: 1 of 3 gives 33, and 2 of 3 gives 66.
    QCOMPARE(ShareDoneText(1, 3), QStringLiteral("33 %"));
    QCOMPARE(ShareDoneText(2, 3), QStringLiteral("66 %"));
    QCOMPARE(ShareDoneText(3, 3), QStringLiteral("100 %"));
    QCOMPARE(ShareDoneText(1, 1), QStringLiteral("100 %"));
}

void TestPrintTexts::formatTemplate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("printer line") << "Printing %s on %s on %s ..." << QStringList { "Print", "Laser", "" }
                                  << "Printing Print on Laser on  ...";
    QTest::newRow("one-page line") << "Page %d of %d, %s left to end ..." << QStringList { "1", "1", "" }
                                   << "Page 1 of 1,  left to end ...";
    // "%%" becomes one percent sign.
    QTest::newRow("percent sign") << "%d %%" << QStringList { "33" } << "33 %";
    // A placeholder with no value left becomes empty.
    QTest::newRow("values run out") << "%s and %s" << QStringList { "one" } << "one and ";
    // Inserted values are not read again as formats.
    QTest::newRow("values are not formats") << "%s" << QStringList { "%d %s" } << "%d %s";
    // Unknown specifiers and lone percent signs are kept as written.
    QTest::newRow("other percent signs stay") << "%x 50% %" << QStringList { "v" } << "%x 50% %";
}

void TestPrintTexts::formatTemplate()
{
    QFETCH(QString, format);
    QFETCH(QStringList, values);
    QTEST(FormatTemplate(format, values), "expected");
}

// No QApplication is created, because these functions only compute text.
QTEST_APPLESS_MAIN(TestPrintTexts)
#include "tst_printtexts.moc"
