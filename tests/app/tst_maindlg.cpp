// The main window driven through its real widgets: start, loads, rows, body, clean-up, drops.
#include "aboutdlg.h"
#include "apptestsupport.h"
#include "filedialog.h"
#include "filelist.h"
#include "maindlg.h"
#include "messagebox.h"
#include "mimewriter.h"
#include "platform/tempfolder.h"
#include "printdialog.h"
#include "producedfile.h"
#include "sentname.h"
#include "sizetext.h"
#include "tarnwickapp.h"
#include "tnefwriter.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <thread>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real sample: under TARNWICK_CORPUS_DIR from the environment, else the folder the build was set up with.
QString CorpusFile(const char* name)
{
    // An empty TARNWICK_CORPUS_DIR counts as unset. With it set to "/data", the name
    // "tnef/rtf.tnef" gives "/data/tnef/rtf.tnef".
    const QString overridden = qEnvironmentVariable("TARNWICK_CORPUS_DIR");
    const QString folder = overridden.isEmpty() ? QStringLiteral(TARNWICK_CORPUS_DIR) : overridden;
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// The samples live outside the repository: a test that loads one is skipped, with the reason, without it.
#define SKIP_UNLESS_EXISTS(path)                                                                             \
    if (!QFileInfo::exists(path)) {                                                                          \
        QSKIP(qPrintable(QStringLiteral("sample missing: %1 (set TARNWICK_CORPUS_DIR)").arg(path)));         \
    }

// findChild returns null when no child has the name, so every caller relies on the window having
// built this list.
QTreeWidget* FileList(CMainDlg& dialog)
{
    return dialog.findChild<QTreeWidget*>(QStringLiteral("listFiles"));
}

// Reads only top-level rows. In a load grouped by message these are the message rows, and files
// must be reached through child().
QStringList Column(CMainDlg& dialog, int column)
{
    QStringList texts;
    QTreeWidget* list = FileList(dialog);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts << list->topLevelItem(i)->text(column);
    }
    return texts;
}

QString BodyText(CMainDlg& dialog)
{
    return dialog.findChild<QTextEdit*>(QStringLiteral("richBody"))->toPlainText();
}

// Calls `seen` with every event that reaches `target`, which handles it as usual.
class ObjectEventWatcher : public QObject {
public:
    // The filter is installed at construction, so the watcher sees events from then on, and `seen`
    // runs before the target's own handling.
    ObjectEventWatcher(QObject* target, std::function<void(QEvent*)> seen)
        : m_seen(std::move(seen))
    {
        target->installEventFilter(this);
    }

protected:
    // Returning false hands every event on, so watching changes nothing in how the target behaves.
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_seen(event);
        return false;
    }

private:
    std::function<void(QEvent*)> m_seen;
};

// Shows the window and lets its start (and the queued load of a named file, to its end) run.
bool ShowAndSettle(CMainDlg& dialog)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        return false;
    }
    // One pass over queued events lets the window's start run, so a load named by m_strFileName is
    // under way before the controller is waited on.
    QCoreApplication::processEvents();
    return WaitUntilSettled(dialog.Controller());
}

// The files are captured by value, and every call writes the same set. `calls`, when given,
// collects each input path and must outlive the dialog's conversions.
CMainDlg::Converter FakeConverter(std::vector<FakeFile> files, QStringList* calls = nullptr)
{
    return [files = std::move(files), calls](ConversionRun& run, const char* path) {
        if (calls != nullptr) {
            calls->append(QFile::decodeName(path));
        }
        return WriteFakeFiles(files, run);
    };
}

// A conversion that lists its files, then works on until it is cancelled (or ten seconds passed).
CMainDlg::Converter SlowConverter(std::vector<FakeFile> files)
{
    // Writes its files first, so they exist while it waits. The 2000 turns of 5 ms bound the wait
    // to about ten seconds, StopRequested is checked every 5 ms, and the result is the default one
    // whether or not it was stopped.
    return [files = std::move(files)](ConversionRun& run, const char*) {
        WriteFakeFiles(files, run);
        for (int i = 0; i < 2000 && !run.StopRequested(); ++i) {
            QThread::msleep(5);
        }
        return InputResult {};
    };
}

// The modal loops of the program end with QCoreApplication::exit(), which also keeps new ones from
// starting until the application's own loop ran again: run it once, as the program would end.
void RestartEventLoops()
{
    // The queued quit fires inside exec, so exec returns after a single pass of the application's
    // own loop.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

QString ErrnoText(int error)
{
    // strerror gives the system's text for the code, in the local encoding: the same text the
    // window's messages are expected to carry.
    return QString::fromLocal8Bit(std::strerror(error));
}

void SelectRow(CMainDlg& dialog, const QString& name)
{
    QTreeWidget* list = FileList(dialog);
    // MatchRecursive also finds file rows under message rows, and exactly one match is required. A
    // failing QVERIFY here returns from this helper only, though the failure is still recorded.
    const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    QVERIFY(found.size() == 1);
    // Sets both the current item and the selection, as a click on the row would.
    list->setCurrentItem(found.first());
    found.first()->setSelected(true);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // "<missing>" marks a file that cannot be opened, so comparisons tell a missing file apart
    // from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly truncates, so afterwards the file holds exactly `bytes`.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// As FakeConverter, in a run whose messages have these subjects (the first is the top message's).
CMainDlg::Converter FakeMessages(QStringList subjects, std::vector<FakeFile> files)
{
    // The first subject becomes the top message (depth 0, parent -1) because Summaries() is still
    // empty; every later one becomes its child (depth 1, parent 0). With {"Report", "Kittens"},
    // "Kittens" is nested under "Report".
    return [subjects = std::move(subjects), files = std::move(files)](ConversionRun& run, const char*) {
        for (const QString& subject : subjects) {
            MessageSummary summary;
            summary.depth = run.Summaries().empty() ? 0 : 1;
            summary.parent = run.Summaries().empty() ? -1 : 0;
            summary.subject = subject.toStdString();
            run.Summaries().push_back(summary);
        }
        return WriteFakeFiles(files, run);
    };
}

QPushButton* Button(CMainDlg& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

class MainDlgTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Boxes recorded by an earlier test are drained first. Unanswered boxes and file dialogs
        // are then made to fail, so each test must declare every dialog it expects.
        MessageBox::takeShown();
        MessageBox::setFailUnanswered(true);
        FileDialog::setFailUnanswered(true);
        // Each test starts as a first run: no remembered folders or window layout.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "tarnwick", "tarnwick").clear();
    }
    // A box or file dialog no test answered was never shown; the test that raised it fails here.
    void cleanup()
    {
        // Both lists are taken and both switches turned off before any QFAIL, because QFAIL
        // returns from cleanup at once and would leave the rest undone.
        const QList<MessageBox::Shown> unanswered = MessageBox::takeUnanswered();
        const QList<FileDialog::Request> unansweredDialogs = FileDialog::takeUnanswered();
        MessageBox::setFailUnanswered(false);
        FileDialog::setFailUnanswered(false);
        if (!unanswered.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("unexpected message box: ") + unanswered.first().text));
        }
        if (!unansweredDialogs.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("unexpected file dialog: ") + unansweredDialogs.first().filter));
        }
    }

    // The first entry is the program's name. "/p", "--print" and "-x" are skipped as flags, while
    // a path starting with "/" is kept. Only the first remaining argument counts, and with none
    // the name is empty.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("no argument") << QStringList { "tarnwick" } << QString();
        QTest::newRow("path with spaces")
            << QStringList { "tarnwick", "/home/a b/winmail.dat" } << QString("/home/a b/winmail.dat");
        QTest::newRow("flag /p before the path")
            << QStringList { "tarnwick", "/p", "/mail/winmail.dat" } << QString("/mail/winmail.dat");
        QTest::newRow("dash flag before the path")
            << QStringList { "tarnwick", "--print", "winmail.dat" } << QString("winmail.dat");
        QTest::newRow("further arguments ignored")
            << QStringList { "tarnwick", "a.dat", "b.dat" } << QString("a.dat");
        QTest::newRow("only flags") << QStringList { "tarnwick", "/p", "-x" } << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, fileName);
        QCOMPARE(CTarnwickApp::FileNameFromCommandLine(arguments), fileName);
    }

    // Without a file name nothing is converted: the fake's call list stays empty and no private
    // folder is made.
    void startsEmptyWithoutFile()
    {
        QStringList calls;
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({}, &calls));
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(dialog.windowTitle(), QString("Tarnwick - Read and Extract Files from Winmail.dat"));
        QVERIFY(dialog.findChild<QLineEdit*>("editFileName")->text().isEmpty());
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 0);
        QVERIFY(BodyText(dialog).isEmpty());
        QVERIFY(calls.isEmpty());
        QVERIFY(m_env.LoadFolders().isEmpty());
        QCOMPARE(FileList(dialog)->headerItem()->text(0), QString("Filename"));
        QCOMPARE(FileList(dialog)->headerItem()->text(1), QString("File size"));
        // It opens at a size for the list and a readable body, and shrinks to its designed size.
        QCOMPARE(dialog.size(), QSize(900, 700));
        QCOMPARE(dialog.minimumSize(), QSize(580, 470));
    }

    // Uses the real conversion of a corpus sample; the expected size texts follow FormatSizeText,
    // which sizeTexts checks on its own.
    void loadsCorpusFileFromStart()
    {
        CMainDlg dialog;
        dialog.m_strFileName = CorpusFile("tnef/missing-filenames.tnef");
        SKIP_UNLESS_EXISTS(dialog.m_strFileName);
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(dialog.findChild<QLineEdit*>("editFileName")->text(), dialog.m_strFileName);
        QCOMPARE(Column(dialog, 0),
            QStringList(
                { "generpts.src", "TechlibDEC99-JAN00.doc", "TechlibDEC99.doc", "TechlibNOV99.doc" }));
        QCOMPARE(Column(dialog, 1), QStringList({ "59.78KB", "33.50KB", "33.00KB", "33.00KB" }));
        QVERIFY(!BodyText(dialog).trimmed().isEmpty());
        QCOMPARE(m_env.LoadFolders().size(), 1);
        // OutputFolder ends with a separator, so names are appended to it directly.
        QVERIFY(QFileInfo::exists(QFile::decodeName(dialog.OutputFolder()) + "generpts.src"));
    }

    void loadsEveryTnefPartOfAnEmail()
    {
        // Each part is a one-attachment TNEF stream whose subject names its file, so each row
        // shows which part it came from.
        const auto tnef = [](const char* name) {
            tnef_fixture::Message message;
            message.Subject(std::string("Part with ") + name);
            message.AddAttachment().Title(name).Data({ 'x' });
            return message.Bytes();
        };
        // The two parts use different TNEF content types and transfer encodings, and only the
        // first names a file. Both are found, and they keep the e-mail's order rather than a
        // sorted one.
        const std::string withParts = mime_fixture::Write(mime_fixture::Multipart("mixed",
            { mime_fixture::Text("See attached."),
                mime_fixture::Leaf(tnef("second.txt"), "application", "ms-tnef",
                    mime_fixture::Encoding::Base64, "winmail.dat"),
                mime_fixture::Leaf(tnef("first.txt"), "application", "vnd.ms-tnef",
                    mime_fixture::Encoding::QuotedPrintable) }));
        const QString path = m_env.Temp() + "/forwarded.eml";
        WriteFile(path, QByteArray::fromStdString(withParts));
        CMainDlg dialog;
        dialog.m_strFileName = path;
        QVERIFY(ShowAndSettle(dialog));
        // Each part's message with its files, in the order of the e-mail.
        QCOMPARE(Column(dialog, 0), QStringList({ "Part with second.txt", "Part with first.txt" }));
        QCOMPARE(FileList(dialog)->topLevelItem(0)->child(0)->text(0), QString("second.txt"));
        QCOMPARE(FileList(dialog)->topLevelItem(1)->child(0)->text(0), QString("first.txt"));
        // All parts of one e-mail share a single private folder.
        QCOMPARE(m_env.LoadFolders().size(), 1);
        // The e-mail heads the view: its sender and subject come before the TNEF messages', each of
        // which is headed with the part that carried it.
        const QString body = BodyText(dialog);
        const qsizetype sender = body.indexOf("From: Alex Sender <alex@example.org>");
        const qsizetype subject = body.indexOf("Subject: Fixture");
        const qsizetype carried = body.indexOf("Attached message: winmail.dat");
        const qsizetype part = body.indexOf("Subject: Part");
        // indexOf gives -1 for text that is absent, so the chain fails on a missing header as well
        // as on a wrong order.
        QVERIFY2(sender >= 0 && subject > sender && carried > subject && part > carried, qPrintable(body));
        QVERIFY(body.indexOf("See attached.") > subject);

        // An e-mail without any is shown as the e-mail it is.
        const QString none = m_env.Temp() + "/plain.eml";
        WriteFile(none,
            QByteArray::fromStdString(
                mime_fixture::Write(mime_fixture::Multipart("mixed", { mime_fixture::Text("Hi.") }))));
        // OnDropFiles starts the load and returns; QTRY waits for the body.
        dialog.OnDropFiles({ QUrl::fromLocalFile(none) });
        QTRY_VERIFY(BodyText(dialog).contains("Hi."));
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 0);

        // One nested too deeply is refused with its own message.
        QByteArray deep = "From: alex@example.org\nMIME-Version: 1.0\n";
        // A thousand message/rfc822 headers nest each part inside the next.
        for (int i = 0; i < 1000; ++i) {
            deep += "Content-Type: message/rfc822\n\nFrom: alex@example.org\n";
        }
        const QString refused = m_env.Temp() + "/deep.eml";
        WriteFile(refused, deep + "Content-Type: text/plain\n\nx\n");
        // The Ok is queued before the drop, because the refusal box appears during the load.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnDropFiles({ QUrl::fromLocalFile(refused) });
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        const QList<MessageBox::Shown> refusal = MessageBox::takeShown();
        QCOMPARE(refusal.size(), 1);
        QVERIFY2(refusal[0].text.startsWith("This e-mail has too many parts"), qPrintable(refusal[0].text));
    }

    // Three attachments of 2, 1500 and 5 bytes. The list sorts names without regard to case, so
    // "A.doc" precedes "b.txt".
    void showsSortedRowsAndFormattedBody()
    {
        tnef_fixture::Message message;
        message.Subject("Three files");
        message.AddAttachment().Title("b.txt").Data({ 'b', '\n' });
        message.AddAttachment().Title("A.doc").Data(tnef_fixture::ByteVector(1500, 'a'));
        message.AddAttachment().Title("c.pdf").Data({ '%', 'P', 'D', 'F', '-' });
        const QString path = m_env.Temp() + "/three files.dat";
        const std::vector<std::uint8_t> bytes = message.Bytes();
        WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));

        CMainDlg dialog;
        dialog.m_strFileName = path;
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(Column(dialog, 0), QStringList({ "A.doc", "b.txt", "c.pdf" }));
        // 1500 / 1024 ≈ 1.46, hence "1.46KB"; the other two stay below 1024 and show bytes.
        QCOMPARE(Column(dialog, 1), QStringList({ "1.46KB", "2B", "5B" }));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!FileList(dialog)->topLevelItem(i)->icon(0).isNull());
        }
    }

    // A stream cut inside its second file: the first is listed, one line above the list says where the
    // stream broke; a whole stream loaded next hides the line again.
    void showsDamageAboveTheList()
    {
        tnef_fixture::Message message;
        message.AddAttachment().Title("first.txt").Data({ '1' });
        message.AddAttachment().Title("second.txt").Data(tnef_fixture::ByteVector(5000, '2'));
        const std::vector<std::uint8_t> whole = message.Bytes();
        const QByteArray bytes(reinterpret_cast<const char*>(whole.data()), qsizetype(whole.size()));
        const QString cut = m_env.Temp() + "/cut.dat";
        // Cutting the last 1000 bytes ends the stream inside second.txt's 5000 data bytes, so only
        // first.txt is complete.
        WriteFile(cut, bytes.left(bytes.size() - 1000));
        const QString good = m_env.Temp() + "/good.dat";
        WriteFile(good, bytes);

        CMainDlg dialog;
        dialog.m_strFileName = cut;
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(Column(dialog, 0), QStringList({ "first.txt" }));
        auto* damage = dialog.findChild<QLabel*>("damageLabel");
        QVERIFY(damage && damage->isVisible());
        QVERIFY2(damage->text().contains(QRegularExpression("damaged at byte [0-9]+")),
            qPrintable(damage->text()));
        // Damage is reported in the label, not through a box.
        QVERIFY(MessageBox::takeShown().isEmpty());
        dialog.OnDropFiles({ QUrl::fromLocalFile(good) });
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        QCOMPARE(Column(dialog, 0), QStringList({ "first.txt", "second.txt" }));
        QVERIFY(!damage->isVisible());
    }

    void showsBodyAsFormattedText()
    {
        CMainDlg dialog;
        dialog.m_strFileName = CorpusFile("tnef/rtf.tnef");
        SKIP_UNLESS_EXISTS(dialog.m_strFileName);
        QVERIFY(ShowAndSettle(dialog));
        // The sample carries no attachments, so the list is empty and only the body is checked.
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 0);
        const QString body = BodyText(dialog);
        QVERIFY2(body.contains("Greg Allen") && body.contains("Senior Engineer/QADirector Team"),
            qPrintable(body));
        // No raw RTF control words may show through in the text.
        QVERIFY2(!body.contains("\\rtf1") && !body.contains("\\par"), qPrintable(body));
        // "\b ag'alga'kgk": the reader keeps the formatting, not only the text.
        QTextDocument* document = dialog.BodyDocument();
        const QTextCursor found = document->find("ag'alga'kgk");
        QVERIFY(!found.isNull());
        QCOMPARE(found.charFormat().fontWeight(), int(QFont::Bold));
    }

    // The unit is picked from the raw value before rounding. So 1048575 is below 1 MiB and shows
    // "1024.00KB", not "1.00MB". Zero shows "--", and the largest 32-bit value shows "4.00GB".
    void sizeTexts_data()
    {
        QTest::addColumn<uint>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "--";
        QTest::newRow("1") << 1u << "1B";
        QTest::newRow("1023") << 1023u << "1023B";
        QTest::newRow("1024") << 1024u << "1.00KB";
        QTest::newRow("1536") << 1536u << "1.50KB";
        QTest::newRow("1048575") << 1048575u << "1024.00KB";
        QTest::newRow("1048576") << 1048576u << "1.00MB";
        QTest::newRow("1572864") << 1572864u << "1.50MB";
        QTest::newRow("1073741823") << 1073741823u << "1024.00MB";
        QTest::newRow("2147483648") << 2147483648u << "2.00GB";
        QTest::newRow("4294967295") << 4294967295u << "4.00GB";
    }
    void sizeTexts()
    {
        QFETCH(uint, size);
        QFETCH(QString, text);
        QCOMPARE(FormatSizeText(size), text);
    }

    // The shown size is each fake file's registered size, not its written content. "big.bin" holds
    // one byte yet shows 1048575 / 1024 as "1024.00KB", and a registered 0 shows "--".
    void rowsShowRegisteredSizes()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({
            { "big.bin", 1048575, "x" },
            { "bigger.bin", 1048576, "x" },
            { "small.bin", 1023, "x" },
            { "Contact.vcf", 0, "BEGIN:VCARD\n" },
        }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        // "Contact.vcf" sorts between "bigger.bin" and "small.bin" because case is ignored.
        QCOMPARE(Column(dialog, 0), QStringList({ "big.bin", "bigger.bin", "Contact.vcf", "small.bin" }));
        QCOMPARE(Column(dialog, 1), QStringList({ "1024.00KB", "1.00MB", "--", "1023B" }));
    }

    void everyRowHasItsOwnIcon()
    {
        // A throwaway icon theme with fixed 16-pixel mime-type icons for plain text and PDF only,
        // so each row's icon name shows which lookup it got.
        const QString themeRoot = m_env.Temp() + "/icons";
        QDir().mkpath(themeRoot + "/rows/16x16/mimetypes");
        WriteFile(themeRoot + "/rows/index.theme",
            "[Icon "
            "Theme]\nName=rows\nDirectories=16x16/mimetypes\n\n[16x16/"
            "mimetypes]\nSize=16\nContext=MimeTypes\n"
            "Type=Fixed\n");
        for (const char* name : { "text-plain", "application-pdf" }) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(themeRoot + "/rows/16x16/mimetypes/" + name + ".png"));
        }
        // The global theme settings are saved here and put back at the end.
        const QStringList oldPaths = QIcon::themeSearchPaths();
        const QString oldTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({ themeRoot });
        QIcon::setThemeName("rows");

        // Seventy files: the PDF is registered last, after the 64th, and must not lend its icon.
        std::vector<FakeFile> files;
        // 68 text files, named note00 to note67 with two-digit padding so that name order matches
        // index order. Then come one file of an unknown type and the PDF, 70 in all.
        for (int i = 0; i < 68; ++i) {
            files.push_back({ QString("note%1.txt").arg(i, 2, 10, QChar('0')).toStdString(), 5, "hello" });
        }
        files.push_back({ "z.unknownext", 4, "\x01\x02\x03\x04" });
        files.push_back({ "report.pdf", 5, "%PDF-" });
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter(files));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));

        QTreeWidget* list = FileList(dialog);
        QCOMPARE(list->topLevelItemCount(), 70);
        // The theme's icons come once the rows were painted.
        QTRY_COMPARE(list->topLevelItem(0)->icon(0).name(), QString("text-plain"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            // Theme icons arrive only after the rows were painted, hence the QTRY above. An
            // unknown type gets an icon without a theme name, yet still not a null icon.
            const QString expected = row->text(0).endsWith(".txt") ? "text-plain"
                : row->text(0).endsWith(".pdf")                    ? "application-pdf"
                                                                   : QString();
            QCOMPARE(row->icon(0).name(), expected);
            QVERIFY(!row->icon(0).isNull());
        }
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
    }

    // `expected` holds %1 for the path. An open failure quotes the path with the system's error
    // text, while content that opens but is not TNEF gets the format message without the path.
    void reportsFileThatCannotBeLoaded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // %1: the path
        const QString format = "The file format isn't winmail.dat(MS-TNEF)! ";
        QTest::newRow("no such file") << "missing"
                                      << "Cannot open \"%1\":\n" + ErrnoText(ENOENT);
        QTest::newRow("a folder") << "folder"
                                  << "Cannot open \"%1\":\n" + ErrnoText(EISDIR);
        QTest::newRow("plain text") << "text" << format;
        QTest::newRow("empty file") << "empty" << format;
        QTest::newRow("signature cut short") << "short" << format;
    }
    void reportsFileThatCannotBeLoaded()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        CMainDlg dialog;
        dialog.m_strFileName = CorpusFile("tnef/two-files.tnef");
        SKIP_UNLESS_EXISTS(dialog.m_strFileName);
        // A good load comes first, so the case also shows that a failed load removes the earlier
        // one.
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(Column(dialog, 0), QStringList({ "AUTHORS", "README" }));

        // The name holds a space, e.g. "input missing.dat", so the message must quote the path as
        // a whole.
        const QString path = m_env.Temp() + "/input " + kind + ".dat";
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "text") {
            WriteFile(path, "Dear all,\nthis is no TNEF stream.\n");
        } else if (kind == "empty") {
            WriteFile(path, "");
        } else if (kind == "short") {
            // Only three bytes, too short to pass the format check.
            WriteFile(path, "\x78\x9f\x3e");
        }
        // The file dialog's answer and the box's Ok are queued before the click that raises them.
        FileDialog::setNextFileName(path);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.findChild<QPushButton*>("browseButton")->click();
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, expected.arg(path));
        QCOMPARE(shown[0].title, QString("Tarnwick"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        // The failed path stays as the window's file name.
        QCOMPARE(dialog.m_strFileName, path);
        // The earlier load is gone with its files; nothing is left of the failed one.
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 0);
        QVERIFY(dialog.Session() == nullptr);
        QVERIFY(m_env.LoadFolders().isEmpty());
        // Only one of the two removals applies to each kind: the folder row made a directory, the
        // others a file.
        QDir().rmdir(path);
        QFile::remove(path);
    }

    void browseOffersTnefFiltersAndStartsInLastFolder()
    {
        CMainDlg dialog;
        QVERIFY(ShowAndSettle(dialog));
        // An empty answer lets the request be inspected while no file is chosen.
        FileDialog::setNextFileName(QString());
        dialog.OnBrowse();
        // The first filter, which lists every readable extension, is the one offered by default.
        QCOMPARE(FileDialog::lastRequest().filter,
            QString(
                "Files Tarnwick reads (*.dat *.tnef *.eml *.mbox *.msg);;"
                "Winmail Files(*.dat);;All Files (*);;TNEF files (*.tnef);;All TNEF files (*.dat *.tnef);;"
                "E-mail messages (*.eml);;Outlook items (*.msg)"));

        const QString folder = m_env.Temp() + "/mail folder";
        QVERIFY(QDir().mkpath(folder));
        tnef_fixture::Message message;
        message.AddAttachment().Title("AUTHORS").Data({ 'a', '\n' });
        const std::vector<std::uint8_t> bytes = message.Bytes();
        WriteFile(folder + "/one.tnef",
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        FileDialog::setNextFileName(folder + "/one.tnef");
        dialog.OnBrowse();
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        QCOMPARE(Column(dialog, 0), QStringList({ "AUTHORS" }));

        // A new window, as in the next run of the program, starts where the last file came from.
        CMainDlg next;
        QVERIFY(ShowAndSettle(next));
        FileDialog::setNextFileName(QString());
        next.OnBrowse();
        // The second window starts in the folder the first one remembered; init clears the
        // settings only between test functions.
        QCOMPARE(FileDialog::lastRequest().initialPath, folder);
        QDir(folder).removeRecursively();
    }

    // At most twenty failed files are named. With 25, the remaining five are counted as "... and 5
    // more."
    void reportsFilesThatCouldNotBeWritten_data()
    {
        QTest::addColumn<int>("tooBig");
        QTest::addColumn<QString>("text");
        QTest::newRow("one file")
            << 1 << "These files of the message could not be extracted:\n\nbig0.bin: No space left on device";
        QStringList named;
        for (int i = 0; i < 20; ++i) {
            named << QString("big%1.bin: No space left on device").arg(i);
        }
        QTest::newRow("the first twenty of many") << 25
                                                  << "These files of the message could not be extracted:\n\n"
                + named.join('\n') + "\n... and 5 more.";
    }
    void reportsFilesThatCouldNotBeWritten()
    {
        QFETCH(int, tooBig);
        QFETCH(QString, text);
        tnef_fixture::Message message;
        message.AddAttachment().Title("small.txt").Data({ 'o', 'k' });
        for (int i = 0; i < tooBig; ++i) {
            message.AddAttachment()
                .Title(QString("big%1.bin").arg(i).toStdString())
                .Data(tnef_fixture::ByteVector(5000, 'x'));
        }
        const QString path = m_env.Temp() + "/full.dat";
        const std::vector<std::uint8_t> bytes = message.Bytes();
        WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        CMainDlg dialog;
        // The private folder's disk takes no write of more than 1000 bytes.
        dialog.SetByteWriterForTesting([](int fd, const void* data, std::size_t size) -> ssize_t {
            // Writes over 1000 bytes fail with ENOSPC while smaller ones go through, so the
            // two-byte file is written and each 5000-byte file is refused.
            if (size > 1000) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        });
        dialog.m_strFileName = path;
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QVERIFY(ShowAndSettle(dialog));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QString("Tarnwick"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].text, text);
        QCOMPARE(Column(dialog, 0), QStringList({ "small.txt" }));
        // Failed files leave nothing in the private folder; only small.txt remains.
        QCOMPARE(QDir(QFile::decodeName(dialog.OutputFolder())).entryList(QDir::Files),
            QStringList({ "small.txt" }));
    }

    void reportsFullPrivateFolder()
    {
        // A real full disk: a small tmpfs as the temporary area, where the machine allows mounting.
        const QString small = m_env.Temp() + "/small";
        // The 64 KiB tmpfs mounted here cannot hold the 100000-byte attachment.
        QVERIFY(QDir().mkpath(small));
        QProcess mount;
        mount.start("mount", { "-t", "tmpfs", "-o", "size=64k", "tarnwick-test", small });
        // Mounting needs privileges the machine may not grant; any failure skips the case with the
        // tool's error text.
        if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            QSKIP(qPrintable(
                "cannot mount a tmpfs here: " + QString::fromLocal8Bit(mount.readAllStandardError())));
        }
        // The guard is made only after a successful mount. Guards run in reverse order, so TMPDIR
        // is restored before the unmount.
        const auto unmount = qScopeGuard([&] { QProcess::execute("umount", { small }); });
        tnef_fixture::Message message;
        message.AddAttachment().Title("small.txt").Data({ 'o', 'k' });
        message.AddAttachment().Title("big.bin").Data(tnef_fixture::ByteVector(100000, 'x'));
        const QString path = m_env.Temp() + "/big.dat";
        const std::vector<std::uint8_t> bytes = message.Bytes();
        WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // From here on, private folders are made under the small tmpfs.
        qputenv("TMPDIR", QFile::encodeName(small));
        const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
        {
            CMainDlg dialog;
            dialog.m_strFileName = path;
            MessageBox::setNextAnswer(QMessageBox::Ok);
            QVERIFY(ShowAndSettle(dialog));
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text,
                QString("These files of the message could not be extracted:\n\nbig.bin: No space left on "
                        "device"));
            QCOMPARE(Column(dialog, 0), QStringList({ "small.txt" }));
            QVERIFY(QFileInfo::exists(QFile::decodeName(dialog.OutputFolder()) + "small.txt"));
            QVERIFY(!QFileInfo::exists(QFile::decodeName(dialog.OutputFolder()) + "big.bin"));
        }
        // The clean-up leaves the tmpfs as it found it.
        QCOMPARE(QDir(small).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A warning added by the conversion is shown once, in a single warning box under a fixed
    // heading, while the written files are still listed.
    void saysWhatTheLoadLeftOut()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting([](ConversionRun& run, const char*) {
            WriteFakeFiles({ { "kept.txt", 1, "x" } }, run);
            run.AddWarning("The body of message 0 (300000000 bytes) is left out.");
            return InputResult {};
        });
        dialog.m_strFileName = "fake.dat";
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QVERIFY(ShowAndSettle(dialog));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].text,
            QString(
                "Parts of this file were left out:\n\nThe body of message 0 (300000000 bytes) is left out."));
        QCOMPARE(Column(dialog, 0), QStringList({ "kept.txt" }));
    }

    void makesPrivateFolderWhereNamesHaveRoom()
    {
        // Paths are cut at 259 bytes: a temporary area leaving fewer than 100 bytes for names under
        // the private folder is passed over for /tmp.
        const QByteArray oldTemp = qgetenv("TMPDIR");
        const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
        const QByteArray tail = "tarnwickXXXXXX/"; // the private folder's own part of the path
        for (const qsizetype room : { 100, 99 }) {
            // With room 100: 259 − 100 − 15 − 2 = 142 letters, and the two slashes make a 144-byte
            // area. With the 15-byte tail that leaves 259 − 159 = 100 bytes, which is enough. With
            // room 99 the area is 145 bytes and 99 remain, so "/tmp/" is chosen.
            const QByteArray area = "/" + QByteArray(259 - room - tail.size() - 2, 'd') + "/";
            qputenv("TMPDIR", area);
            QCOMPARE(Platform::PrivateFolderParent("tarnwick"), room >= 100 ? area : QByteArray("/tmp/"));
        }

        // A load with such a temporary area lists every file under its whole name.
        QString deep = m_env.Temp();
        // Appends 41-character pieces until the path is at least 200 characters, deep enough that
        // the private folder falls back to /tmp/.
        while (deep.size() < 200) {
            deep += "/" + QString(40, 'd');
        }
        QVERIFY(QDir().mkpath(deep));
        // A 64-character name that would not fit in the room left under the deep area.
        const QString name = QString(60, 'n') + ".txt";
        tnef_fixture::Message message;
        message.AddAttachment().Title(name.toStdString()).Data({ 'o', 'k' });
        message.AddAttachment().Title("second.txt").Data({ 'o', 'k' });
        const QString path = m_env.Temp() + "/two.dat";
        const std::vector<std::uint8_t> bytes = message.Bytes();
        WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        qputenv("TMPDIR", QFile::encodeName(deep));
        CMainDlg dialog;
        dialog.m_strFileName = path;
        QVERIFY(ShowAndSettle(dialog));
        QVERIFY(MessageBox::takeShown().isEmpty());
        // The long name comes back whole, with no box about it.
        QCOMPARE(Column(dialog, 0), QStringList({ name, "second.txt" }));
        QVERIFY(dialog.OutputFolder().startsWith("/tmp/tarnwick"));
    }

    // TMPDIR is pointed at a folder that does not exist.
    void refusesSharedTempFolderWhenNoPrivateOne()
    {
        QStringList calls;
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "evil.txt", 1, "x" } }, &calls));
        QVERIFY(ShowAndSettle(dialog));
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_env.Temp() + "/does-not-exist"));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // The refusal happens inside OnDropFiles: its box is already recorded when the call
        // returns, which is why TMPDIR can be restored at once.
        dialog.OnDropFiles({ QUrl::fromLocalFile(CorpusFile("tnef/one-file.tnef")) });
        qputenv("TMPDIR", oldTemp);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString("Cannot create a temporary folder for the files of this message."));
        // Without a private folder the converter is never called, and nothing is written into the
        // temporary area itself.
        QVERIFY(calls.isEmpty());
        QVERIFY(!QFileInfo::exists(m_env.Temp() + "/evil.txt"));
    }

    void secondLoadCleansFirst()
    {
        CMainDlg dialog;
        dialog.m_strFileName = CorpusFile("tnef/two-files.tnef");
        SKIP_UNLESS_EXISTS(dialog.m_strFileName);
        QVERIFY(ShowAndSettle(dialog));
        const QString first = QFile::decodeName(dialog.OutputFolder());
        QVERIFY(QFileInfo::exists(first + "README"));
        dialog.OnDropFiles({ QUrl::fromLocalFile(CorpusFile("tnef/one-file.tnef")) });
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        QVERIFY(!QFileInfo::exists(first));
        QCOMPARE(m_env.LoadFolders().size(), 1);
        QCOMPARE(Column(dialog, 0), QStringList({ "AUTHORS" }));
        QVERIFY(QFileInfo::exists(QFile::decodeName(dialog.OutputFolder()) + "AUTHORS"));
    }

    // Enter in the body accepts the dialog; every other way out rejects it.
    void cleansUpOnEveryWayOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("Close button") << "close button" << int(QDialog::Rejected);
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
        QTest::newRow("close box") << "close box" << int(QDialog::Rejected);
        QTest::newRow("Enter in the body") << "enter" << int(QDialog::Accepted);
        QTest::newRow("end of the session (SIGTERM)") << "sigterm" << int(QDialog::Rejected);
    }
    void cleansUpOnEveryWayOut()
    {
        QFETCH(QString, way);
        QFETCH(int, result);
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "a.txt", 1, "a" }, { "b.txt", 1, "b" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = QFile::decodeName(dialog.OutputFolder());
        QVERIFY(QFileInfo::exists(folder + "a.txt"));

        if (way == "close button") {
            dialog.findChild<QPushButton*>("closeButton")->click();
        } else if (way == "escape") {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else if (way == "close box") {
            dialog.close();
        } else if (way == "enter") {
            QTextEdit* body = dialog.findChild<QTextEdit*>("richBody");
            body->setFocus();
            QTest::keyClick(body, Qt::Key_Return);
        } else if (way == "sigterm") {
            std::raise(SIGTERM);
            // The signal is handled through the event loop, so the case waits until the window
            // hides, then lets the loops run again.
            QTRY_VERIFY(dialog.isHidden());
            RestartEventLoops();
        }
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.result(), result);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(m_env.LoadFolders().isEmpty());
        QVERIFY(dialog.Session() == nullptr);
    }

    // A burst of signals fills the signal socket long before the event loop reads it: the handler
    // must not block on it, and one reading ends the session once.
    void signalBurstNeverBlocks()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "a.txt", 1, "a" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = QFile::decodeName(dialog.OutputFolder());
        // 5000 signals, alternating SIGTERM and SIGHUP, are raised before the event loop gets to
        // read any of them.
        for (int i = 0; i < 5000; ++i) {
            std::raise(i % 2 == 0 ? SIGTERM : SIGHUP);
        }
        QTRY_VERIFY(dialog.isHidden());
        QVERIFY(!QFileInfo::exists(folder));
        RestartEventLoops();
        // The socket was drained: a later window is not ended by what is left of the burst.
        CMainDlg next;
        QVERIFY(ShowAndSettle(next));
        // A short wait gives any leftover signal bytes the chance to close the new window.
        QTest::qWait(50);
        QVERIFY(next.isVisible());
    }

    void cleanUpKeepsFolderWithForeignFile()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "a.txt", 1, "a" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = QFile::decodeName(dialog.OutputFolder());
        // A file that the load did not write.
        WriteFile(folder + "kept.txt", "not ours");
        dialog.reject();
        // Only the files the load wrote are removed. The foreign file, and with it the folder,
        // stays, and the test removes both itself.
        QVERIFY(!QFileInfo::exists(folder + "a.txt"));
        QVERIFY(QFileInfo::exists(folder + "kept.txt"));
        QFile::remove(folder + "kept.txt");
        QDir().rmdir(folder);
    }

    void closingBeforeAnyLoadRemovesNothing()
    {
        WriteFile(m_env.Temp() + "/bystander.txt", "x");
        CMainDlg dialog;
        QVERIFY(ShowAndSettle(dialog));
        dialog.reject();
        // With no load there is no private folder, and nothing in the temporary area is touched.
        QVERIFY(QFileInfo::exists(m_env.Temp() + "/bystander.txt"));
        QFile::remove(m_env.Temp() + "/bystander.txt");
    }

    void dropLoadsFirstFileOnly()
    {
        QStringList calls;
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "x.txt", 1, "x" } }, &calls));
        QVERIFY(ShowAndSettle(dialog));
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile("/mail/first.dat"), QUrl::fromLocalFile("/mail/second.dat"),
            QUrl::fromLocalFile("/mail/third.dat") });
        // The drag enter must be accepted for a drop to follow.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &drop);
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        // Only the first of the three URLs is converted, and it becomes the window's file name.
        QCOMPARE(calls, QStringList({ "/mail/first.dat" }));
        QCOMPARE(dialog.findChild<QLineEdit*>("editFileName")->text(), QString("/mail/first.dat"));
        QCOMPARE(Column(dialog, 0), QStringList({ "x.txt" }));
    }

    void showsBusyCursorWhileConverting_data()
    {
        QTest::addColumn<int>("convertMs");
        QTest::addColumn<int>("expected");
        // A quick load holds the window until its rows are in, with no cursor change to flicker.
        QTest::newRow("quick") << 0 << int(Qt::ArrowCursor);
        // The converter sleeps before reading the cursor, so in this row it sees what the window
        // sets for a load that is still running.
        QTest::newRow("lasting") << 400 << int(Qt::WaitCursor);
    }

    void showsBusyCursorWhileConverting()
    {
        QFETCH(int, convertMs);
        QFETCH(int, expected);
        std::optional<Qt::CursorShape> during;
        CMainDlg dialog;
        // Reads the override cursor from inside the conversion, after its delay.
        dialog.SetConverterForTesting([&during, convertMs](ConversionRun& run, const char*) {
            std::this_thread::sleep_for(std::chrono::milliseconds(convertMs));
            const QCursor* cursor = QApplication::overrideCursor();
            during = cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
            return WriteFakeFiles({ { "x.txt", 1, "x" } }, run);
        });
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(during, std::optional<Qt::CursorShape>(static_cast<Qt::CursorShape>(expected)));
        // Afterwards no override cursor is left behind.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(Column(dialog, 0), QStringList({ "x.txt" }));
    }

    void quickLoadIsInTheFirstPaint_data()
    {
        QTest::addColumn<int>("convertMs");
        QTest::addColumn<bool>("rowsInFirstPaint");
        QTest::newRow("quick") << 0 << true;
        // A lasting load shows the window at once, then its rows.
        QTest::newRow("lasting") << 300 << false;
    }

    void quickLoadIsInTheFirstPaint()
    {
        QFETCH(int, convertMs);
        QFETCH(bool, rowsInFirstPaint);
        CMainDlg dialog;
        auto* list = dialog.findChild<QTreeWidget*>("listFiles");
        std::optional<int> rowsPainted;
        // The watcher records the row count at the list's first paint only; later paints leave it
        // as it is.
        ObjectEventWatcher watcher(list->viewport(), [&](QEvent* event) {
            if (event->type() == QEvent::Paint && !rowsPainted) {
                rowsPainted = list->topLevelItemCount();
            }
        });
        const CMainDlg::Converter files = FakeConverter({ { "a.txt", 1, "a" } });
        // The watcher is in place before ShowAndSettle shows the window, so the paint it records
        // is the list's very first.
        dialog.SetConverterForTesting([files, convertMs](ConversionRun& run, const char* path) {
            std::this_thread::sleep_for(std::chrono::milliseconds(convertMs));
            return files(run, path);
        });
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QVERIFY(rowsPainted.has_value());
        // A quick load must already have rows at that paint; a lasting one must not.
        QCOMPARE(*rowsPainted > 0, rowsInFirstPaint);
        QCOMPARE(Column(dialog, 0), QStringList({ "a.txt" }));
    }

    void windowIconOnceShown_data()
    {
        QTest::addColumn<bool>("painted");
        QTest::newRow("painted") << true;
        // As a window that opens minimised: the icon still comes.
        QTest::newRow("never painted") << false;
    }

    void windowIconOnceShown()
    {
        QFETCH(bool, painted);
        CMainDlg dialog;
        // Swallowing the window's paint events keeps it from ever being painted.
        struct PaintEater : QObject {
            // Returning true for Paint swallows the event, so the window is never painted.
            bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }
        } eater;
        if (!painted) {
            dialog.installEventFilter(&eater);
        }
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.windowIcon().isNull(), 5000);
        // The icon must carry real sizes, not merely be non-null.
        QVERIFY(!dialog.windowIcon().availableSizes().isEmpty());
    }

    void opensSelectedFile()
    {
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            FakeConverter({ { "letter.txt", 5, "hello" }, { "other.txt", 1, "o" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString expected = QFile::decodeName(dialog.OutputFolder()) + "letter.txt";

        // Nothing selected: a double click on empty space, the menu and the commands do nothing.
        dialog.OnOpenFile();
        dialog.OnRclickFileList();
        // Neither the open command nor the row menu acts without a selected row.
        QVERIFY(opener.opened.isEmpty());

        // Double click on a row opens that row's file.
        QTreeWidget* list = FileList(dialog);
        QTreeWidgetItem* row = list->findItems("letter.txt", Qt::MatchExactly).first();
        int doubleClicks = 0;
        connect(list, &QTreeWidget::itemDoubleClicked, this, [&doubleClicks] { ++doubleClicks; });
        // The single click first selects the row; mouseDClick then gives exactly one double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        QCOMPARE(doubleClicks, 1);
        QCOMPARE(opener.opened, QList<QUrl>({ QUrl::fromLocalFile(expected) }));

        // Right click shows "Open" and "Save as..."; "Open" does what the double click did.
        QStringList menuTexts;
        QTimer poll;
        // The menu is read while it is open by this timer, started beforehand. The timer records
        // the menu's texts, triggers openAction and closes the menu.
        connect(&poll, &QTimer::timeout, this, [&menuTexts, &poll] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            poll.stop();
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    menuTexts << action->text();
                }
            }
            menu->findChild<QAction*>("openAction")->trigger();
            menu->close();
        });
        poll.start(10);
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        // A context-menu event at the row's centre raises the menu.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &request);
        // The second open comes from the menu's "Open".
        QTRY_COMPARE(opener.opened.size(), 2);
        // Each item names its key after a tab, where menus show shortcuts.
        QCOMPARE(
            menuTexts, QStringList({ "Open\tEnter", "Save as...\tCtrl+S", "Save all...\tCtrl+Shift+S" }));
        QCOMPARE(opener.opened.last(), QUrl::fromLocalFile(expected));
    }

    // A named pipe is read to its end first, as the command line reads one: its stream is shown.
    void readsNamedPipe()
    {
        QFile sample(CorpusFile("tnef/two-files.tnef"));
        SKIP_UNLESS_EXISTS(sample.fileName());
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray stream = sample.readAll();
        const QByteArray path = QFile::encodeName(m_env.Temp() + "/pipe.dat");
        // The named pipe is readable and writable only by its owner.
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // The writer waits, without blocking for ever, until the window opens the pipe to read.
        std::thread writer([&path, &stream] {
            for (int tries = 0; tries < 1000; ++tries) {
                // For a FIFO, a non-blocking open for writing fails until a reader has it open.
                // Each try therefore either finds the window reading or sleeps 10 ms, and 1000
                // tries bound the wait to about ten seconds.
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                // Once the pipe is open, its flags are cleared, which puts the descriptor back in
                // blocking mode. The write then waits until the reader has taken every byte,
                // instead of stopping when the pipe fills.
                if (fd >= 0) {
                    ::fcntl(fd, F_SETFL, 0);
                    [[maybe_unused]] const ssize_t written = ::write(fd, stream.constData(), stream.size());
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        CMainDlg dialog;
        QVERIFY(ShowAndSettle(dialog));
        FileDialog::setNextFileName(QFile::decodeName(path));
        dialog.findChild<QPushButton*>("browseButton")->click();
        QTRY_COMPARE(Column(dialog, 0), QStringList({ "AUTHORS", "README" }));
        // Joined only after the rows appeared, by when the writer has returned.
        writer.join();
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    // A name from a message that looks like markup is shown as it is, not rendered.
    void messageBoxShowsNamesAsText()
    {
        MessageBox::setFailUnanswered(false); // this box is shown for real
        QString label;
        Qt::TextFormat format = Qt::AutoText;
        // 50 ms later the timer reads the open modal box's text and format, then rejects the box
        // so that show returns.
        QTimer::singleShot(50, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) {
                label = box->text();
                format = box->textFormat();
                box->reject();
            }
        });
        const QString name = "<img src=\"file:///etc/hostname\"><b>invoice</b>.pdf";
        MessageBox::show(nullptr, QMessageBox::Question, "Tarnwick",
            QString("\"%1\" already exists.\nDo you want to replace it?").arg(name),
            QMessageBox::Yes | QMessageBox::No);
        // The box must use plain text, so the tags are shown rather than rendered.
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(label.contains(name));
    }

    // A shell script and a desktop entry each need confirmation: No opens nothing and the box
    // quotes the name, while Yes opens the file once.
    void asksBeforeOpeningFileThatRunsCode()
    {
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            FakeConverter({ { "setup.sh", 10, "#!/bin/sh\n" }, { "app.desktop", 5, "[Desktop Entry]\n" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        for (const char* name : { "setup.sh", "app.desktop" }) {
            SelectRow(dialog, name);
            MessageBox::setNextAnswer(QMessageBox::No);
            dialog.OnOpenFile();
            QVERIFY(opener.opened.isEmpty());
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.contains(QString("\"%1\"").arg(name)), qPrintable(shown[0].text));
            MessageBox::setNextAnswer(QMessageBox::Yes);
            dialog.OnOpenFile();
            QCOMPARE(opener.opened.size(), 1);
            opener.opened.clear();
            MessageBox::takeShown();
        }
    }

    void savesByteExactCopy()
    {
        // Byte i is (i·7+3) mod 256. Since 7 is odd, every 256 consecutive bytes cover all values,
        // zero and high bytes included.
        QByteArray content(70000, '\0');
        for (int i = 0; i < content.size(); ++i) {
            content[i] = char(i * 7 + 3);
        }
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "data.bin", 70000, content } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        SelectRow(dialog, "data.bin");
        const QString target = m_env.Temp() + "/saved copy.bin";

        // With an empty answer only the request is checked: it suggests the row's name under the
        // all-files filter, and nothing is written.
        FileDialog::setNextFileName(QString());
        dialog.OnSaveFileAs();
        QCOMPARE(FileDialog::lastRequest().initialPath, QString("data.bin"));
        QCOMPARE(FileDialog::lastRequest().filter, QString("All Files (*)"));
        QVERIFY(!QFileInfo::exists(target));

        // The existing file is replaced, and the byte-for-byte compare would catch any leftover or
        // missing byte.
        WriteFile(target, "an older, longer file that the copy replaces entirely ..........");
        FileDialog::setNextFileName(target);
        dialog.OnSaveFileAs();
        QCOMPARE(ReadAll(target), content);
        QFile::remove(target);
    }

    void saveAllAsksBeforeReplacing()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "one.txt", 3, "one" }, { "two.txt", 3, "two" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString target = m_env.Temp() + "/all";
        QDir().mkpath(target);
        WriteFile(target + "/two.txt", "mine");

        FileDialog::setNextFileName(target);
        // Answers are used in order: No to the question about two.txt, then Ok for the summary.
        MessageBox::setNextAnswer(QMessageBox::No);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveAll();
        QCOMPARE(ReadAll(target + "/one.txt"), QByteArray("one"));
        // two.txt keeps its earlier "mine" content.
        QCOMPARE(ReadAll(target + "/two.txt"), QByteArray("mine"));
        QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].text.contains("two.txt"));
        QCOMPARE(shown[1].text, QString("1 of 2 files saved in \"%1\".").arg(target));
        QCOMPARE(shown[1].icon, QMessageBox::Information);

        // With one.txt gone only two.txt asks, so one Yes and the summary's Ok are enough.
        QFile::remove(target + "/one.txt");
        FileDialog::setNextFileName(target);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveAll();
        QCOMPARE(ReadAll(target + "/two.txt"), QByteArray("two"));
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, QString("2 of 2 files saved in \"%1\".").arg(target));
        // Only the two files: no temporary copy is left beside them.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "one.txt", "two.txt" }));
        QDir(target).removeRecursively();
    }

    // A hostile folder: an entry with an attachment's name that is a link, to a file outside or to
    // nowhere. Saving asks as for any existing file and replaces the link itself, never its target.
    void savingNeverWritesThroughLink_data()
    {
        // An answer of -1 means no box is expected: in "save as" over a link to a file, the file
        // dialog is taken to have asked already.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<int>("answer");
        QTest::newRow("save all, dangling link, replace") << "all" << true << int(QMessageBox::Yes);
        QTest::newRow("save all, dangling link, keep") << "all" << true << int(QMessageBox::No);
        QTest::newRow("save all, link to a file, replace") << "all" << false << int(QMessageBox::Yes);
        QTest::newRow("save as, dangling link, replace") << "as" << true << int(QMessageBox::Yes);
        QTest::newRow("save as, dangling link, keep") << "as" << true << int(QMessageBox::No);
        QTest::newRow("save as, link to a file (the file dialog asked)") << "as" << false << -1;
    }
    void savingNeverWritesThroughLink()
    {
        QFETCH(QString, action);
        QFETCH(bool, dangling);
        QFETCH(int, answer);
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "report.txt", 7, "payload" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = m_env.Temp() + "/chosen";
        const QString outside = m_env.Temp() + "/outside.txt";
        QVERIFY(QDir().mkpath(folder));
        if (!dangling) {
            WriteFile(outside, "precious");
        }
        const QByteArray link = QFile::encodeName(folder + "/report.txt");
        // The link points at `outside`, which exists only in the rows that are not dangling.
        QCOMPARE(::symlink(QFile::encodeName(outside).constData(), link.constData()), 0);

        // An answer is queued only when a box is expected, since unanswered boxes fail the test.
        if (answer >= 0) {
            MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        }
        if (action == "all") {
            // Save all ends with a summary box as well, answered Ok.
            MessageBox::setNextAnswer(QMessageBox::Ok);
            FileDialog::setNextFileName(folder);
            dialog.OnSaveAll();
        } else {
            SelectRow(dialog, "report.txt");
            FileDialog::setNextFileName(folder + "/report.txt");
            dialog.OnSaveFileAs();
        }
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        if (answer >= 0) {
            QVERIFY(!shown.isEmpty());
            QCOMPARE(shown[0].text,
                QString("\"%1\" already exists.\nDo you want to replace it?").arg(folder + "/report.txt"));
        }
        // The link's target is never written: still absent when dangling, still "precious"
        // otherwise.
        QCOMPARE(ReadAll(outside), dangling ? QByteArray("<missing>") : QByteArray("precious"));
        struct stat info;
        // lstat reads the entry itself without following the link. When kept, it is still a link;
        // when replaced, it is a regular file holding the payload.
        QCOMPARE(::lstat(link.constData(), &info), 0);
        if (answer == int(QMessageBox::No)) {
            QVERIFY(S_ISLNK(info.st_mode));
        } else {
            QVERIFY(S_ISREG(info.st_mode));
            QCOMPARE(ReadAll(folder + "/report.txt"), QByteArray("payload"));
        }
        QDir(folder).removeRecursively();
        QFile::remove(outside);
    }

    void reportsFailedSaves()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            FakeConverter({ { "a.txt", 1, "a" }, { "b.txt", 1, "b" }, { "c.txt", 1, "c" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));

        // Save as into a folder that is not there.
        SelectRow(dialog, "a.txt");
        // The parent folder does not exist, so the save fails with ENOENT.
        const QString nowhere = m_env.Temp() + "/no such folder/a.txt";
        FileDialog::setNextFileName(nowhere);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveFileAs();
        QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString("Cannot save \"%1\":\n%2").arg(nowhere, ErrnoText(ENOENT)));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);

        // Save all where one name is taken by a folder, which a file cannot replace.
        const QString target = m_env.Temp() + "/partly";
        // b.txt exists as a directory in the target.
        QVERIFY(QDir().mkpath(target + "/b.txt"));
        FileDialog::setNextFileName(target);
        // Yes to replacing b.txt, then Ok for the summary. The summary lists the failure with
        // EISDIR and carries a warning icon.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveAll();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text,
            QString("2 of 3 files saved in \"%1\".\n\nNot saved:\nb.txt: %2").arg(target, ErrnoText(EISDIR)));
        QCOMPARE(shown[1].icon, QMessageBox::Warning);
        QCOMPARE(ReadAll(target + "/c.txt"), QByteArray("c"));
        // Hidden entries are listed too, so nothing else is left beside the three names.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "a.txt", "b.txt", "c.txt" }));
        QDir(target).removeRecursively();
    }

    void savesSeveralSelectedRowsIntoFolder()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            FakeConverter({ { "a.txt", 1, "a" }, { "b.txt", 1, "b" }, { "c.txt", 1, "c" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QTreeWidget* list = FileList(dialog);
        // ExtendedSelection is what lets the Ctrl+click add a second row.
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        SelectRow(dialog, "a.txt");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
            list->visualItemRect(list->findItems("c.txt", Qt::MatchExactly).first()).center());
        QCOMPARE(list->selectedItems().size(), 2);

        const QString target = m_env.Temp() + "/selected";
        QVERIFY(QDir().mkpath(target));
        FileDialog::setNextFileName(target);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // With two rows selected, Save as asks for a folder instead of a file name and writes only
        // the selected files.
        dialog.OnSaveFileAs();
        QCOMPARE(FileDialog::lastRequest().caption, QString("Save the selected files in"));
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList({ "a.txt", "c.txt" }));
        // The one box is the summary.
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QDir(target).removeRecursively();
    }

    void enterActsOnFocus()
    {
        RecordingOpener opener;
        QStringList calls;
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "letter.txt", 5, "hello" } }, &calls));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString letter = QFile::decodeName(dialog.OutputFolder()) + "letter.txt";

        // On the list without a selected row: nothing, and the window stays.
        QTreeWidget* list = FileList(dialog);
        // Enter is pressed with focus on the list and no row selected.
        list->setFocus();
        list->clearSelection();
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(opener.opened.isEmpty());
        QVERIFY(dialog.isVisible());

        // On a selected row: the file opens, as with a double click; the window stays.
        SelectRow(dialog, "letter.txt");
        QTest::keyClick(list, Qt::Key_Return);
        // Both Return and the keypad Enter open the selected file.
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(opener.opened, QList<QUrl>({ QUrl::fromLocalFile(letter), QUrl::fromLocalFile(letter) }));
        QVERIFY(dialog.isVisible());

        // In the file-name box: the typed path loads.
        QLineEdit* edit = dialog.findChild<QLineEdit*>("editFileName");
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, "/typed/path.dat");
        // Enter in the edit loads the typed path through the converter, so the call list holds
        // both loads in order.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        QCOMPARE(calls, QStringList({ "fake.dat", "/typed/path.dat" }));
        QCOMPARE(dialog.m_strFileName, QString("/typed/path.dat"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(Column(dialog, 0), QStringList({ "letter.txt" }));
    }

    void keyboardShortcuts()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "a.txt", 1, "a" }, { "b.txt", 1, "b" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        SelectRow(dialog, "a.txt");
        QTreeWidget* list = FileList(dialog);
        list->setFocus();

        // Each key opens its file dialog; the seam records what it was asked with.
        struct Case {
            QKeyCombination keys;
            const char* caption;
            const char* initialPath; // null: not checked
        };
        // The open dialog has an empty caption, Save as suggests the selected row's name, and Save
        // all asks with its own caption and no initial path; null skips the path check.
        const Case cases[] = {
            { Qt::CTRL | Qt::Key_O, "", nullptr },
            { Qt::CTRL | Qt::Key_S, "", "a.txt" },
            { Qt::CTRL | Qt::SHIFT | Qt::Key_S, "Save all files in", "" },
        };
        // Before each key, a directory request captioned "not asked" is answered and recorded. A
        // key that opened no dialog therefore leaves that caption behind and fails the comparison.
        // The next answer is queued again for the key's own dialog.
        for (const Case& c : cases) {
            FileDialog::setNextFileName(QString());
            FileDialog::getExistingDirectory(nullptr, "not asked");
            FileDialog::setNextFileName(QString());
            QTest::keyClick(list, c.keys.key(), c.keys.keyboardModifiers());
            const FileDialog::Request asked = FileDialog::lastRequest();
            QCOMPARE(asked.caption, QString(c.caption));
            if (c.initialPath != nullptr) {
                QCOMPARE(asked.initialPath, QString(c.initialPath));
            }
        }

        // F1 opens the About box; Shift+F10 and the Menu key open the row menu at the row.
        int aboutShown = 0;
        QStringList menus;
        QTimer poll;
        // Every 10 ms the timer rejects an open About box, and records and closes any open popup
        // menu by its object name.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                ++aboutShown;
                about->reject();
            }
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menus << menu->objectName();
                menu->close();
            }
        });
        poll.start(10);
        QTest::keyClick(list, Qt::Key_F1);
        QTRY_COMPARE(aboutShown, 1);
        // The About box must be gone before the focus is put back on the list.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        dialog.activateWindow();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // Shift+F10 opens the row menu, like the Menu key below.
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_COMPARE(menus, QStringList({ "rightMenu" }));
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        // The closed menu hands the activation back in its own time on a busy machine.
        dialog.activateWindow();
        QTRY_VERIFY(dialog.isActiveWindow());
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Menu);
        QTRY_COMPARE(menus, QStringList({ "rightMenu", "rightMenu" }));
    }

    void listSortsStretchesAndSplits()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            FakeConverter({ { "b.bin", 2000, "x" }, { "A.bin", 30, "x" }, { "c.bin", 100000, "x" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QTreeWidget* list = FileList(dialog);
        QCOMPARE(Column(dialog, 0), QStringList({ "A.bin", "b.bin", "c.bin" }));
        QHeaderView* header = list->header();
        // The size column sorts by byte count, not by its text. As text, "30B", "1.95KB"
        // (2000/1024) and "97.66KB" (100000/1024) would sort as "1.95KB", "30B", "97.66KB", yet
        // the first click gives A, b, c.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCOMPARE(Column(dialog, 0), QStringList({ "A.bin", "b.bin", "c.bin" }));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        // A second click on the same column reverses the order.
        QCOMPARE(Column(dialog, 0), QStringList({ "c.bin", "b.bin", "A.bin" }));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        // The name column sorts ascending on its first click.
        QCOMPARE(Column(dialog, 0), QStringList({ "A.bin", "b.bin", "c.bin" }));

        // The name column takes the width; the list keeps its height and the body grows; the split
        // moves.
        const int nameWidth = header->sectionSize(0);
        const int listHeight = list->height();
        dialog.resize(dialog.width() + 200, dialog.height() + 300);
        // The name column takes all 200 extra pixels, while the list's height stays, so the extra
        // height goes to the body.
        QTRY_COMPARE(header->sectionSize(0), nameWidth + 200);
        QCOMPARE(list->height(), listHeight);
        auto* splitter = dialog.findChild<QSplitter*>("splitter");
        QVERIFY(splitter != nullptr);
        splitter->setSizes({ 300, splitter->height() - 300 });
        // Only at least 290 pixels is required, not exactly the 300 asked of the splitter.
        QTRY_VERIFY(list->height() >= 290);

        const Qt::WindowFlags flags = dialog.windowFlags();
        // A plain window type with minimise and maximise buttons, not a dialog frame.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Files edited after they were opened from the list are offered for saving at clean-up.
    void keepsEditedFiles_data()
    {
        QTest::addColumn<QString>("way"); // how the clean-up comes
        QTest::addColumn<int>("answer");
        // The six rows cover three answers to a close, two to a next load, and a signal, which
        // asks nothing.
        QTest::newRow("close, save them") << "close" << int(QMessageBox::Save);
        QTest::newRow("close, discard them") << "close" << int(QMessageBox::Discard);
        QTest::newRow("close, cancel") << "close" << int(QMessageBox::Cancel);
        QTest::newRow("next load, save them") << "load" << int(QMessageBox::Save);
        QTest::newRow("next load, cancel") << "load" << int(QMessageBox::Cancel);
        QTest::newRow("end of the session: no question, kept") << "signal" << -1;
    }
    void keepsEditedFiles()
    {
        QFETCH(QString, way);
        QFETCH(int, answer);
        const QString saveIn = m_env.Temp() + "/kept";
        QVERIFY(QDir().mkpath(saveIn));
        {
            CMainDlg dialog;
            dialog.SetConverterForTesting(
                FakeConverter({ { "notes.txt", 4, "mine" }, { "same.txt", 4, "same" } }));
            dialog.m_strFileName = "fake.dat";
            QVERIFY(ShowAndSettle(dialog));
            const QString folder = QFile::decodeName(dialog.OutputFolder());
            // An editor saves the file in place; another program leaves a lock file beside it.
            QThread::msleep(20);
            // The pause just before this write lets notes.txt's modification time differ from the
            // load's, so it counts as edited, while same.txt stays as written.
            WriteFile(folder + "notes.txt", "mine, edited");
            // The lock file was not written by the load, and it is not offered for saving.
            WriteFile(folder + ".~lock.notes.txt#", "lock");

            if (answer >= 0) {
                MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
            }
            // Saving asks for a folder, then shows a summary that is answered Ok.
            if (answer == int(QMessageBox::Save)) {
                FileDialog::setNextFileName(saveIn);
                MessageBox::setNextAnswer(QMessageBox::Ok);
            }
            if (way == "close") {
                dialog.reject();
            } else if (way == "load") {
                dialog.OnDropFiles({ QUrl::fromLocalFile("/mail/next.dat") });
                QVERIFY(WaitUntilSettled(dialog.Controller()));
            } else {
                std::raise(SIGTERM);
                QTRY_VERIFY(dialog.isHidden());
                RestartEventLoops();
            }
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            if (answer >= 0) {
                QVERIFY(!shown.isEmpty());
                QVERIFY2(shown[0].text.contains("notes.txt") && !shown[0].text.contains("same.txt"),
                    qPrintable(shown[0].text));
            } else {
                QVERIFY(shown.isEmpty());
            }
            // A cancelled close keeps the window and every file; a next load keeps the window open
            // in any case.
            const bool cancelled = answer == int(QMessageBox::Cancel);
            QCOMPARE(dialog.isVisible(), cancelled || way == "load");
            QCOMPARE(ReadAll(saveIn + "/notes.txt"),
                answer == int(QMessageBox::Save) ? QByteArray("mine, edited") : QByteArray("<missing>"));
            // The unchanged file goes unless the user cancelled; the edited one stays until answered.
            QCOMPARE(QFileInfo::exists(folder + "same.txt"), cancelled);
            QCOMPARE(QFileInfo::exists(folder + "notes.txt"), cancelled || answer < 0);
            QFile::remove(folder + ".~lock.notes.txt#");
            // After a cancel, the window is closed for real with Discard, so the case ends with
            // nothing left.
            if (cancelled) {
                dialog.SetConverterForTesting(FakeConverter({}));
                MessageBox::setNextAnswer(QMessageBox::Discard);
                dialog.reject();
                QVERIFY(!dialog.isVisible());
                MessageBox::takeShown();
            }
            QFile::remove(folder + "notes.txt");
            QDir().rmdir(folder);
        }
        QDir(saveIn).removeRecursively();
        // No private folder remains, whatever the row.
        QVERIFY(m_env.LoadFolders().isEmpty());
    }

    // A long list is looked at and removed on a worker: the same outcome as for a short one.
    void cleansUpLongList()
    {
        std::vector<FakeFile> files;
        for (int i = 0; i < 1200; ++i) {
            // Four-digit padding, so that name order matches number order.
            files.push_back({ QString("part%1.txt").arg(i, 4, 10, QChar('0')).toStdString(), 1, "x" });
        }
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter(files));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 1200);
        const QString first = QFile::decodeName(dialog.OutputFolder());
        QThread::msleep(20);
        // Edits part0000, part0007 and so on up to part0077: twelve files, every seventh one.
        for (int i = 0; i < 12; ++i) {
            WriteFile(first + QString("part%1.txt").arg(i * 7, 4, 10, QChar('0')), "edited");
        }

        MessageBox::setNextAnswer(QMessageBox::Discard);
        dialog.OnDropFiles({ QUrl::fromLocalFile("/mail/next.dat") });
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        // The box names the first ten edited files, part0000 to part0063, then "(+2)" for part0070
        // and part0077; part0008 was never edited.
        QCOMPARE(shown.size(), 1);
        // Ten names, then how many more: the box stays smaller than the screen.
        QVERIFY2(shown[0].text.contains("part0007.txt\npart0014.txt")
                && shown[0].text.contains("part0063.txt\n(+2)") && !shown[0].text.contains("part0070.txt")
                && !shown[0].text.contains("part0008.txt"),
            qPrintable(shown[0].text));
        // The first load's folder is gone. The next load, from the same fake converter, has one
        // folder with 1200 rows.
        QVERIFY(!QFileInfo::exists(first));
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 1200);
        QCOMPARE(m_env.LoadFolders().size(), 1);
        // The close looks at the many files and removes them on a worker, after the call.
        dialog.reject();
        // reject returns before the removal is done, so the case waits for the controller before
        // checking.
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        QVERIFY(dialog.isHidden());
        QVERIFY(m_env.LoadFolders().isEmpty());
    }

    // A close or a cancel while the rows of a long list are still being added, a batch per turn: the
    // adding stops, the window is left empty and every file goes.
    void stopWhileRowsAreAdded_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close") << "close";
        QTest::newRow("cancel") << "cancel";
    }
    void stopWhileRowsAreAdded()
    {
        QFETCH(QString, way);
        std::vector<FakeFile> files;
        // 5000 rows, enough to need several batches.
        for (int i = 0; i < 5000; ++i) {
            files.push_back({ "row" + std::to_string(i) + ".txt", 1, "x" });
        }
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter(files));
        QVERIFY(ShowAndSettle(dialog));
        // The first batch is added as the load is reported; the stop comes in the turn after it.
        int rowsWhenStopped = -1;
        // On Showing, a zero-time timer runs the stop in the next turn, after the first batch is
        // in.
        connect(&dialog.Controller(), &LoadController::StateChanged, this, [&](LoadController::State state) {
            if (state == LoadController::State::Showing) {
                QTimer::singleShot(0, &dialog, [&] {
                    QCOMPARE(dialog.Controller().CurrentState(), LoadController::State::Showing);
                    rowsWhenStopped = FileList(dialog)->topLevelItemCount();
                    if (way == "close") {
                        dialog.reject();
                    } else {
                        dialog.CancelLoad();
                    }
                });
            }
        });
        dialog.m_strFileName = "long.dat";
        // The load starts here, after the state watcher is connected.
        dialog.LoadTnefFile();
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        // Some rows, but not all, were in when the stop came.
        QVERIFY2(rowsWhenStopped > 0 && rowsWhenStopped < 5000, qPrintable(QString::number(rowsWhenStopped)));
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 0);
        QVERIFY(dialog.Session() == nullptr);
        QVERIFY(m_env.LoadFolders().isEmpty());
        QCOMPARE(dialog.isVisible(), way == "cancel");
        // The headers are clickable again after the stop, so sorting is back.
        QVERIFY(FileList(dialog)->header()->sectionsClickable());
    }

    void cancelStopsLoad_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel in the progress window") << "cancel";
        QTest::newRow("closing the window") << "close";
        QTest::newRow("end of the session (SIGTERM)") << "sigterm";
    }
    void cancelStopsLoad()
    {
        QFETCH(QString, way);
        CMainDlg dialog;
        dialog.SetConverterForTesting(SlowConverter({ { "partial.txt", 1, "p" } }));
        QVERIFY(ShowAndSettle(dialog));
        QProgressDialog* shownProgress = nullptr;
        bool wasHiddenEarly = false;
        // At 200 ms the progress window must not yet be visible: it is shown only for a load that
        // lasts.
        QTimer::singleShot(200, this, [&] {
            auto* progress = dialog.findChild<QProgressDialog*>("loadProgress");
            wasHiddenEarly = progress == nullptr || !progress->isVisible();
        });
        QTimer poll;
        // The poll waits for the progress window to be visible. It then checks the label and that
        // the converter's file already exists, before cancelling, closing or signalling.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* progress = dialog.findChild<QProgressDialog*>("loadProgress");
            if (progress == nullptr || !progress->isVisible()) {
                return;
            }
            poll.stop();
            shownProgress = progress;
            QCOMPARE(progress->labelText(), QString("Reading \"slow.dat\"..."));
            QVERIFY(QFileInfo::exists(QFile::decodeName(dialog.OutputFolder()) + "partial.txt"));
            if (way == "cancel") {
                progress->findChild<QPushButton*>()->click();
            } else if (way == "close") {
                dialog.close();
            } else {
                std::raise(SIGTERM);
            }
        });
        poll.start(20);
        QElapsedTimer timer;
        timer.start();
        dialog.m_strFileName = "slow.dat";
        // The load goes on after the call, with the window's event loop; the controller says its end.
        QCOMPARE(dialog.LoadTnefFile(), 1);
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        // Well under the converter's ten-second bound, so the stop reached the conversion.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(wasHiddenEarly);
        QVERIFY(shownProgress != nullptr);
        QVERIFY(!dialog.IsLoading());
        QCOMPARE(FileList(dialog)->topLevelItemCount(), 0);
        QVERIFY(dialog.Session() == nullptr);
        QVERIFY(m_env.LoadFolders().isEmpty());
        // Only a cancel leaves the window open.
        QCOMPARE(dialog.isVisible(), way == "cancel");
        if (way == "sigterm") {
            RestartEventLoops();
        }
    }

    // The end of the session with a modal dialog open closes the dialog, cleans up and ends the
    // loops.
    void signalEndsModalDialogs_data()
    {
        QTest::addColumn<QString>("modal");
        QTest::newRow("About box") << "about";
        QTest::newRow("message box") << "message";
        QTest::newRow("print progress window") << "print";
    }
    void signalEndsModalDialogs()
    {
        QFETCH(QString, modal);
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "a.txt", 1, "a" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = QFile::decodeName(dialog.OutputFolder());
        QVERIFY(QFileInfo::exists(folder + "a.txt"));
        const QString pdf = m_env.Temp() + "/printout.pdf";
        bool sawModal = false;
        QTimer poll;
        // The poll watches for any other visible top-level dialog and raises SIGTERM as soon as
        // one is open, whichever it is.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window != &dialog && window->isVisible() && qobject_cast<QDialog*>(window) != nullptr) {
                    poll.stop();
                    sawModal = true;
                    std::raise(SIGTERM);
                    return;
                }
            }
        });
        poll.start(20);
        QElapsedTimer timer;
        timer.start();
        if (modal == "about") {
            dialog.OnAboutButton();
        } else if (modal == "print") {
            QString pages;
            // 20000 lines make the print job long enough to be interrupted between pages.
            for (int i = 0; i < 20000; ++i) {
                pages += QString("Line %1 of a long body\n").arg(i);
            }
            dialog.BodyDocument()->setPlainText(pages);
            // The print dialog is answered ahead, printing to `pdf`.
            PrintDialog::setNextAnswer({ true, pdf, 0, 0 });
            dialog.OnPrint();
            // The job stopped between pages and withdrew its unfinished file.
            QVERIFY(!QFileInfo::exists(pdf));
        } else {
            MessageBox::setFailUnanswered(false); // this box is shown for real
            MessageBox::show(
                &dialog, QMessageBox::Question, "Tarnwick", "Waiting", QMessageBox::Yes | QMessageBox::No);
        }
        QVERIFY(sawModal);
        QVERIFY(timer.elapsed() < 5000);
        QTRY_VERIFY(dialog.isHidden());
        // The folder goes too, even though a modal dialog was open when the signal came.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(m_env.LoadFolders().isEmpty());
        RestartEventLoops();
    }

    void dragOutGivesFile()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "drag me.txt", 3, "abc" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QTreeWidget* list = FileList(dialog);
        const QModelIndex index = list->model()->index(0, 0);
        // The list model gives a row's file in the private folder as a local URL; the caller owns
        // the returned object.
        std::unique_ptr<QMimeData> data(list->model()->mimeData({ index }));
        QVERIFY(data != nullptr);
        QCOMPARE(data->urls(),
            QList<QUrl>({ QUrl::fromLocalFile(QFile::decodeName(dialog.OutputFolder()) + "drag me.txt") }));
        QVERIFY(list->dragEnabled());
    }

    void resizeFollowsLayoutRules()
    {
        CMainDlg dialog;
        QVERIFY(ShowAndSettle(dialog));
        const QStringList names = { "fileNameLabel", "editFileName", "browseButton", "fileListLabel",
            "listFiles", "bodyLabel", "printButton", "richBody", "aboutButton", "closeButton" };
        QHash<QString, QRect> before;
        for (const QString& name : names) {
            before[name] = dialog.findChild<QWidget*>(name)->geometry();
        }
        dialog.resize(dialog.width() + 100, dialog.height() + 80);
        // Waits until the layout has applied the new size.
        QTRY_COMPARE(dialog.findChild<QWidget*>("richBody")->height(), before["richBody"].height() + 80);
        struct Rule {
            const char* name;
            int dx, dw, dy, dh; // expected change of x, width, y, height
        };
        // A width change of -1 means the width is not checked, so the labels may take any width.
        const Rule rules[] = {
            { "fileNameLabel", 0, 0, 0, 0 },
            { "editFileName", 0, 100, 0, 0 },
            { "browseButton", 100, 0, 0, 0 },
            { "fileListLabel", 0, -1, 0, 0 },
            { "listFiles", 0, 100, 0, 0 },
            { "bodyLabel", 0, -1, 0, 0 },
            { "printButton", 100, 0, 0, 0 },
            { "richBody", 0, 100, 0, 80 },
            { "aboutButton", 100, 0, 80, 0 },
            { "closeButton", 100, 0, 80, 0 },
        };
        for (const Rule& rule : rules) {
            const QRect now = dialog.findChild<QWidget*>(rule.name)->geometry();
            const QRect was = before[rule.name];
            QVERIFY2(now.x() - was.x() == rule.dx && now.y() - was.y() == rule.dy
                    && now.height() - was.height() == rule.dh
                    && (rule.dw < 0 || now.width() - was.width() == rule.dw),
                rule.name);
        }
        // Shrinking below the minimum stops at the minimum size.
        dialog.resize(10, 10);
        QCOMPARE(dialog.size(), dialog.minimumSize());
    }

    // The actions are in sight, name their keys, and are enabled only when they can act.
    void actionButtonsFollowState()
    {
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "a.txt", 1, "a" }, { "b.txt", 1, "b" } }));
        QVERIFY(ShowAndSettle(dialog));
        const char* const actions[] = { "openButton", "saveAsButton", "saveAllButton", "printButton" };
        for (const char* name : actions) {
            // Every action button is visible yet disabled before a load.
            QVERIFY2(Button(dialog, name)->isVisible() && !Button(dialog, name)->isEnabled(), name);
        }
        QCOMPARE(Button(dialog, "openButton")->toolTip(),
            QString("Open the selected file with its application (Enter)"));
        QVERIFY(Button(dialog, "saveAsButton")->toolTip().endsWith("(Ctrl+S)"));
        QVERIFY(Button(dialog, "saveAllButton")->toolTip().endsWith("(Ctrl+Shift+S)"));
        QVERIFY(Button(dialog, "printButton")->toolTip().endsWith("(Ctrl+P)"));
        QVERIFY(Button(dialog, "browseButton")->toolTip().endsWith("(Ctrl+O)"));
        // Print with nothing loaded does nothing (no print dialog, no blank page).
        dialog.OnPrint();

        dialog.m_strFileName = "fake.dat";
        QCOMPARE(dialog.LoadTnefFile(), 1);
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        // After a load, print and save all can act, while open and save as wait for a selected
        // row.
        QVERIFY(Button(dialog, "printButton")->isEnabled());
        QVERIFY(Button(dialog, "saveAllButton")->isEnabled());
        QVERIFY(!Button(dialog, "openButton")->isEnabled());
        QVERIFY(!Button(dialog, "saveAsButton")->isEnabled());
        SelectRow(dialog, "a.txt");
        QVERIFY(Button(dialog, "openButton")->isEnabled());
        QVERIFY(Button(dialog, "saveAsButton")->isEnabled());

        // The Save as button saves the selected row.
        const QString target = m_env.Temp() + "/copy of a.txt";
        FileDialog::setNextFileName(target);
        Button(dialog, "saveAsButton")->click();
        QCOMPARE(ReadAll(target), QByteArray("a"));

        // A failed load leaves nothing to act on.
        dialog.SetConverterForTesting([](ConversionRun&, const char*) {
            // Reporting NotTnef makes the next load fail.
            return InputResult { InputStatus::NotTnef, 0, {} };
        });
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.LoadTnefFile();
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        QVERIFY(dialog.Session() == nullptr);
        for (const char* name : actions) {
            QVERIFY2(!Button(dialog, name)->isEnabled(), name);
        }
    }

    // The list and the save dialogs give the name the sender gave; the private folder keeps the
    // written name.
    void namesAsSent_data()
    {
        // The sent name is the fake file's fifth field, while the written name stays
        // "fallback.bin".
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("spaces") << "TBZ PARIV GmbH.jpg"
                                << "TBZ PARIV GmbH.jpg";
        QTest::newRow("cyrillic") << "Отчёт_1 квартал.docx"
                                  << "Отчёт_1 квартал.docx";
        QTest::newRow("separators") << "a/b\\c.txt"
                                    << "a_b_c.txt";
        QTest::newRow("control and bidi") << "x\tp\u202Egnp.exe"
                                          << "x_p_gnp.exe";
        // What the command line writes too: a separator cuts a shown name, a zero-width character
        // or a letter mark hides in it.
        QTest::newRow("line separator") << "holiday.jpg\u2028invoice.pdf"
                                        << "holiday.jpg_invoice.pdf";
        QTest::newRow("zero width and letter mark") << "a\u200Bb\u061Cc\u2029.txt"
                                                    << "a_b_c_.txt";
        // ".." cannot stand as a name and falls back to the written name.
        QTest::newRow("dot dot") << ".."
                                 << "fallback.bin";
    }
    void namesAsSent()
    {
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            FakeConverter({ { "fallback.bin", 4, "data", ProducedKind::Listed, sent.toStdString() } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(Column(dialog, 0), QStringList({ shown }));
        // The private folder keeps the written name, whatever is shown.
        QVERIFY(QFile::exists(QFile::decodeName(dialog.OutputFolder()) + "fallback.bin"));

        SelectRow(dialog, shown);
        FileDialog::setNextFileName(QString());
        dialog.OnSaveFileAs();
        // Save as suggests the shown name.
        QCOMPARE(FileDialog::lastRequest().initialPath, shown);

        const QString folder = m_env.Temp() + "/sent";
        QDir().mkpath(folder);
        FileDialog::setNextFileName(folder);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveAll();
        // Save all writes the file under the shown name.
        QCOMPARE(ReadAll(folder + "/" + shown), QByteArray("data"));
        QDir(folder).removeRecursively();
    }

    // The engine's own naming rule stays for the private folder; the list shows the sent name.
    void realStreamListsSentNames()
    {
        tnef_fixture::Message message;
        message.AddAttachment().Title("TBZ PARIV GmbH.jpg").Data({ 'j', 'p', 'g' });
        const std::vector<std::uint8_t> bytes = message.Bytes();
        const QString path = m_env.Temp() + "/sent.tnef";
        WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        CMainDlg dialog;
        dialog.m_strFileName = path;
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(Column(dialog, 0), QStringList({ "TBZ PARIV GmbH.jpg" }));
        // The real converter writes spaces as underscores in the private folder, while the list
        // shows the name as sent; the third column holds the type's description.
        QVERIFY(QFile::exists(QFile::decodeName(dialog.OutputFolder()) + "TBZ_PARIV_GmbH.jpg"));
        QCOMPARE(FileList(dialog)->topLevelItem(0)->text(2),
            QMimeDatabase().mimeTypeForName("image/jpeg").comment());
    }

    // Files of several messages go under a row per message, top first; names sort naturally within
    // their message, whichever the order.
    void groupsFilesUnderMessagesAndSortsNaturally()
    {
        CMainDlg dialog;
        // The last field places each file under message 0 ("Report") or 1 ("Kittens"), given out
        // of order.
        dialog.SetConverterForTesting(FakeMessages({ "Report", "Kittens" },
            { { "k.jpg", 1, "k", ProducedKind::Listed, "kitten 10.jpg", 1 },
                { "b10.txt", 1, "b", ProducedKind::Listed, "Отчёт_10.txt", 0 },
                { "b1.txt", 1, "b", ProducedKind::Listed, "Отчёт_1.txt", 0 },
                { "b2.txt", 1, "b", ProducedKind::Listed, "Отчёт_2.txt", 0 },
                { "k2.jpg", 1, "k", ProducedKind::Listed, "kitten 2.jpg", 1 } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QTreeWidget* list = FileList(dialog);
        const auto children = [list](int group) {
            QStringList names;
            for (int i = 0; i < list->topLevelItem(group)->childCount(); ++i) {
                names << list->topLevelItem(group)->child(i)->text(0);
            }
            return names;
        };
        QCOMPARE(Column(dialog, 0), QStringList({ "Report", "Kittens" }));
        // Natural order places 1, 2 and 10 by value.
        QCOMPARE(children(0), QStringList({ "Отчёт_1.txt", "Отчёт_2.txt", "Отчёт_10.txt" }));
        QCOMPARE(children(1), QStringList({ "kitten 2.jpg", "kitten 10.jpg" }));
        // Message rows cannot be selected.
        QVERIFY(!list->topLevelItem(0)->flags().testFlag(Qt::ItemIsSelectable));
        QVERIFY(!list->topLevelItem(1)->child(0)->text(2).isEmpty());

        QHeaderView* header = list->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        // A click on the name column makes the order descending. Message rows keep their order,
        // while the files within each message reverse.
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(Column(dialog, 0), QStringList({ "Report", "Kittens" }));
        QCOMPARE(children(0), QStringList({ "Отчёт_10.txt", "Отчёт_2.txt", "Отчёт_1.txt" }));

        // A double click on a message's row opens no file, not even the selected one.
        RecordingOpener opener;
        SelectRow(dialog, "kitten 2.jpg");
        const QRect messageRow = list->visualItemRect(list->topLevelItem(0));
        // A double click on a message row opens nothing, even with a file selected.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, messageRow.center());
        QVERIFY(opener.opened.isEmpty());
        list->topLevelItem(0)->setExpanded(true);

        // Save all takes every file, not the message rows.
        const QString folder = m_env.Temp() + "/grouped";
        QDir().mkpath(folder);
        FileDialog::setNextFileName(folder);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveAll();
        // All five files are written, and none of the message rows.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);
        QDir(folder).removeRecursively();
    }

    // A name longer than a file name may be keeps its extension and whole characters.
    void longSentNameFitsAFileName()
    {
        // 200 two-byte UTF-8 characters plus ".docx" make 405 bytes, over 255; at most 125 whole
        // characters fit before the 5-byte extension.
        const QString name = SafeSentName(QString(200, QChar(0x0416)) + ".docx", "fallback");
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(name.endsWith(".docx"));
        // Only whole characters remain, with no broken byte sequence.
        QCOMPARE(name.left(name.size() - 5), QString(name.size() - 5, QChar(0x0416)));
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // In each row, the first name must sort strictly before the second.
        QTest::newRow("numbers by value") << "part 2.txt"
                                          << "part 10.txt";
        QTest::newRow("case ignored") << "apple"
                                      << "Banana";
        QTest::newRow("leading zeros") << "a007"
                                       << "a8";
        QTest::newRow("prefix first") << "abc"
                                      << "abc1";
        QTest::newRow("digits before letters") << "1a"
                                               << "a";
    }
    void naturalOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Both directions are checked, so names that ranked equal would fail.
        QVERIFY(NaturalNameLess(first, second));
        QVERIFY(!NaturalNameLess(second, first));
    }

    // Saving over existing files asks once per file, with a choice for all and a way to keep both.
    void saveAllOverExistingFiles()
    {
        CMainDlg dialog;
        // "d (2).txt" is sent as "d.txt" in the second message, so two d.txt files meet in the
        // folder.
        dialog.SetConverterForTesting(FakeMessages({ "Top", "Inner" },
            { { "a.txt", 1, "A", ProducedKind::Listed, "a.txt", 0 },
                { "b.txt", 1, "B", ProducedKind::Listed, "b.txt", 0 },
                { "c.txt", 1, "C", ProducedKind::Listed, "c.txt", 0 },
                { "d.txt", 1, "D", ProducedKind::Listed, "d.txt", 0 },
                { "d (2).txt", 1, "D2", ProducedKind::Listed, "d.txt", 1 } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = m_env.Temp() + "/existing";
        QDir().mkpath(folder);
        for (const char* name : { "a.txt", "b.txt", "c.txt", "d.txt" }) {
            WriteFile(folder + "/" + name, "old");
        }
        FileDialog::setNextFileName(folder);
        MessageBox::setNextAnswer(QMessageBox::Save); // a.txt: Keep both
        MessageBox::setNextAnswer(QMessageBox::No); // b.txt: Skip
        MessageBox::setNextAnswer(QMessageBox::YesToAll); // c.txt: Replace all (d.txt asks nothing)
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveAll();
        QCOMPARE(ReadAll(folder + "/a.txt"), QByteArray("old"));
        QCOMPARE(ReadAll(folder + "/a (2).txt"), QByteArray("A"));
        QCOMPARE(ReadAll(folder + "/b.txt"), QByteArray("old"));
        QCOMPARE(ReadAll(folder + "/c.txt"), QByteArray("C"));
        QCOMPARE(ReadAll(folder + "/d.txt"), QByteArray("D"));
        // Two files of one name from two messages: both kept, without a question.
        QCOMPARE(ReadAll(folder + "/d (2).txt"), QByteArray("D2"));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        // Three questions and the summary. d.txt asks nothing after Replace all, and "d (2).txt"
        // asks nothing as the same-named file of another message.
        QCOMPARE(shown.size(), 4);
        QVERIFY(shown[0].text.contains("a.txt"));
        // Four of five, because b.txt was skipped.
        QCOMPARE(shown[3].text, QString("4 of 5 files saved in \"%1\".").arg(folder));

        // Cancel ends the save there.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        WriteFile(folder + "/b.txt", "old");
        FileDialog::setNextFileName(folder);
        // Cancel comes at b.txt: a.txt was already written, and nothing after b.txt is.
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.OnSaveAll();
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({ "a.txt", "b.txt" }));
        QCOMPARE(ReadAll(folder + "/b.txt"), QByteArray("old"));
        MessageBox::takeShown();

        // The next save dialogs start in the folder saved to last.
        SelectRow(dialog, "c.txt");
        FileDialog::setNextFileName(QString());
        dialog.OnSaveFileAs();
        // Save as suggests the folder saved to last, joined with the row's name.
        QCOMPARE(FileDialog::lastRequest().initialPath, folder + "/c.txt");
        FileDialog::setNextFileName(QString());
        dialog.OnSaveAll();
        QCOMPARE(FileDialog::lastRequest().initialPath, folder);
        QDir(folder).removeRecursively();
    }

    // Size, place and split come back from the last close; the caption names the message.
    void restoresLayoutAndShowsSubject()
    {
        QSize closedAt;
        QList<int> split;
        {
            CMainDlg dialog;
            QVERIFY(ShowAndSettle(dialog));
            // The first-run size, since init cleared the settings.
            QCOMPARE(dialog.size(), QSize(900, 700));
            dialog.resize(1000, 640);
            auto* splitter = dialog.findChild<QSplitter*>("splitter");
            QTRY_COMPARE(dialog.size(), QSize(1000, 640));
            splitter->setSizes({ 180, splitter->height() - 180 });
            closedAt = dialog.size();
            split = splitter->sizes();
            // Closing stores the size and the split for the next window.
            dialog.reject();
        }
        CMainDlg dialog;
        dialog.SetConverterForTesting(
            FakeMessages({ "Quarterly report" }, { { "a.txt", 1, "a", ProducedKind::Listed, "a.txt", 0 } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        QCOMPARE(dialog.size(), closedAt);
        QCOMPARE(dialog.findChild<QSplitter*>("splitter")->sizes(), split);
        // The caption starts with the top message's subject.
        QCOMPARE(dialog.windowTitle(),
            QString("Quarterly report - Tarnwick - Read and Extract Files from Winmail.dat"));
        // A failed load shows the window's own caption again.
        dialog.SetConverterForTesting([](ConversionRun&, const char*) {
            return InputResult { InputStatus::NotTnef, 0, {} };
        });
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.LoadTnefFile();
        QVERIFY(WaitUntilSettled(dialog.Controller()));
        QCOMPARE(dialog.windowTitle(), QString("Tarnwick - Read and Extract Files from Winmail.dat"));
    }

    // The list grows with its rows, up to its share of the height.
    void listGrowsWithRows()
    {
        std::vector<FakeFile> files;
        for (int i = 0; i < 40; ++i) {
            files.push_back({ "file" + std::to_string(i) + ".txt", 1, "x" });
        }
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter(files));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        auto* splitter = dialog.findChild<QSplitter*>("splitter");
        // The total height of both panes.
        const int total = splitter->sizes()[0] + splitter->sizes()[1];
        QVERIFY2(splitter->sizes()[0] > 150, qPrintable(QString::number(splitter->sizes()[0])));
        // The list may take at most 40% of it, by integer arithmetic.
        QVERIFY(splitter->sizes()[0] <= total * 40 / 100);
        // A taller window gives the list more of its rows, still within its share.
        const int before = splitter->sizes()[0];
        dialog.resize(dialog.width(), dialog.height() + 600);
        QTRY_VERIFY(splitter->sizes()[0] > before + 100);
        QVERIFY(splitter->sizes()[0] <= (splitter->sizes()[0] + splitter->sizes()[1]) * 40 / 100);
    }

    // Closing after a file was opened in another program asks once whether to remove it.
    void closeAsksAboutOpenedFiles_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("openedKept");
        // Yes removes the opened file, No closes but keeps it, and Cancel keeps the window and
        // every file.
        QTest::newRow("remove") << int(QMessageBox::Yes) << true << false;
        QTest::newRow("keep files") << int(QMessageBox::No) << true << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << true;
    }
    void closeAsksAboutOpenedFiles()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, openedKept);
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "open.txt", 1, "o" }, { "other.txt", 1, "x" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = QFile::decodeName(dialog.OutputFolder());
        SelectRow(dialog, "open.txt");
        dialog.OnOpenFile();
        QCOMPARE(opener.opened.size(), 1);
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        dialog.reject();
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains("open.txt"));
        QVERIFY(!shown[0].text.contains("other.txt"));
        QCOMPARE(dialog.isVisible(), !closed);
        QCOMPARE(QFile::exists(folder + "open.txt"), openedKept);
        // The unopened file goes on any close that goes through.
        QCOMPARE(QFile::exists(folder + "other.txt"), !closed);
        if (!closed) {
            // Asked once per open: the question comes again only for a new close.
            MessageBox::setNextAnswer(QMessageBox::Yes);
            dialog.reject();
            QVERIFY(!dialog.isVisible());
            QVERIFY(!QFile::exists(folder + "open.txt"));
        }
    }

    // The end by a signal asks nothing, opened files or not.
    void signalEndsWithoutAskingAboutOpenedFiles()
    {
        RecordingOpener opener;
        CMainDlg dialog;
        dialog.SetConverterForTesting(FakeConverter({ { "open.txt", 1, "o" } }));
        dialog.m_strFileName = "fake.dat";
        QVERIFY(ShowAndSettle(dialog));
        const QString folder = QFile::decodeName(dialog.OutputFolder());
        SelectRow(dialog, "open.txt");
        dialog.OnOpenFile();
        // EndSession is called directly, as a signal would lead to.
        dialog.EndSession();
        RestartEventLoops();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!QFile::exists(folder + "open.txt"));
        // No box was raised, answered or not.
        QVERIFY(MessageBox::takeUnanswered().isEmpty());
    }

private:
    // One environment is shared by every test function of the object.
    PrivateEnvironment m_env;
};

QTEST_MAIN(MainDlgTest)
#include "tst_maindlg.moc"
