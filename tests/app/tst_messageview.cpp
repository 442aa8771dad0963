// The body view shows every message: header blocks as plain text, bodies in order, attached messages
// framed, HTML pictures from the message's own parts only, and a grey line for a message without body.
#include "apptestsupport.h"
#include "maindlg.h"
#include "mimewriter.h"
#include "tnefwriter.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTreeWidget>

#include <ctime>

namespace {

using tnef_fixture::ByteVector;
using tnef_fixture::Message;

// A one-paragraph RTF body, used as the outer message's body; its text "Outer body text" must
// appear after the outer header block and before the attached message.
constexpr const char* kRtf = "{\\rtf1\\ansi\\pard Outer body text\\par\n}";

ByteVector Bytes(const QByteArray& bytes)
{
    // Copies the bytes into the fixture's ByteVector. Both the HTML body and the PNG data go
    // through this conversion before being attached.
    return ByteVector(bytes.begin(), bytes.end());
}

QByteArray Png(int width, int height, QColor color)
{
    // Fills the image with a single colour, so the only thing that tells pictures apart is their
    // size. ImageSizes and the expected size lists rely on this.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The images that the document's text shows, by their sizes.
QList<QSize> ImageSizes(QTextDocument& document)
{
    // Visits every block of the document, including blocks inside child frames, so pictures in an
    // attached message's frame are counted too. The result lists sizes in document order, which
    // the RTF test compares directly.
    QList<QSize> sizes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                // Looks the picture up by the image format's name among the document's resources.
                // A name with no resource yields a null QImage, whose size is zero by zero rather
                // than any expected size.
                const QVariant resource
                    = document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
                sizes << resource.value<QImage>().size();
            }
        }
    }
    return sizes;
}

} // namespace

// Each test builds a message or email with the fixtures, loads it into a fresh CMainDlg and checks
// the body view's document: the order of pieces of its plain text, frames, character formats or
// image sizes. Each _data slot supplies the rows for the test of the same name.
class MessageViewTest : public QObject {
    Q_OBJECT

private slots:
    void showsHeadersAndBodiesOfNestedMessagesInOrder();
    void headerTextIsNeverMarkup();
    void htmlBodyShowsItsOwnPicturesOnly();
    void rtfBodyShowsItsAttachedPicturesInPlace_data();
    void rtfBodyShowsItsAttachedPicturesInPlace();
    void messageWithoutBodySaysSoInGrey();
    void dateIsShownInLocalTime();
    void meetingTaskAndContactBlocks_data();
    void meetingTaskAndContactBlocks();
    void taskDatesAreTheSameDayInEveryZone_data();
    void taskDatesAreTheSameDayInEveryZone();
    void meetingResponseAndExchangeSender_data();
    void meetingResponseAndExchangeSender();
    void emailHeaderLinesAndParts_data();
    void emailHeaderLinesAndParts();

private:
    // Writes the stream, loads it into a fresh window and returns the body view's document.
    QTextDocument* Load(CMainDlg& dialog, const Message& message)
    {
        // Every Load call writes to the same path and truncates it first, so a test never reads
        // bytes left over from an earlier message.
        const QString path = m_env.Temp() + QLatin1String("/message.dat");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const std::vector<std::uint8_t> bytes = message.Bytes();
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        file.close();
        dialog.m_strFileName = path;
        dialog.LoadTnefFile();
        // The body document is only read after the controller has settled, so the checks see the
        // finished view rather than a partly built one.
        WaitUntilSettled(dialog.Controller());
        return dialog.BodyDocument();
    }

    // Temp() is the directory where every test writes its input files, including the outside
    // picture that the HTML test must not show.
    PrivateEnvironment m_env;
};

void MessageViewTest::showsHeadersAndBodiesOfNestedMessagesInOrder()
{
    Message inner;
    inner.Class("IPM.Note").Subject("Inner subject");
    inner.Props().String8(0x0C1A, "Carol").String8(0x1000, "Inner body text");
    Message outer;
    outer.Class("IPM.Microsoft Mail.Note").Subject("Outer subject").RtfBody(kRtf);
    // Besides the RTF body, the outer message gets string properties and a time property. The
    // expected From, To, Cc and Date lines come from these.
    outer.Props()
        .String8(0x0042, "Alice Able")
        .String8(0x0065, "alice@example.com")
        .String8(0x0E04, "Bob")
        .String8(0x0E03, "Dan")
        .SysTime(0x0039, 133'485'408'000'000'000ULL);
    // The first attachment carries a whole inner message and the second a one-byte file. Only the
    // first should be rendered as an attached message.
    outer.AddAttachment().Title("winmail.dat").DataMessage(inner);
    outer.AddAttachment().Title("after.txt").Data({ 'a' });

    CMainDlg dialog;
    QTextDocument* document = Load(dialog, outer);
    const QString text = document->toPlainText();
    const QStringList order { "From: Alice Able <alice@example.com>", "To: Bob", "Cc: Dan",
        "Date: ", "Subject: Outer subject", "Outer body text", "Attached message", "From: Carol",
        "Subject: Inner subject", "Inner body text" };
    // Each piece is searched for from just past the previous match, so the pieces must appear in
    // the given order. A missing piece gives -1, which is not greater than at, so the check fails.
    // For example, if "To: Bob" stood before "From:", the search would start past it and fail.
    qsizetype at = -1;
    for (const QString& part : order) {
        const qsizetype found = text.indexOf(part, at + 1);
        QVERIFY2(found > at, qPrintable(part + QLatin1String(" in ") + text));
        at = found;
    }
    // The attached message lies in a frame of its own, after the outer body.
    const QList<QTextFrame*> frames = document->rootFrame()->childFrames();
    // Exactly one child frame of the root is expected, so neither the outer body nor the trailing
    // file attachment may open a frame of its own.
    QCOMPARE(frames.size(), 1);
    const int innerBody = int(text.indexOf(QLatin1String("Inner body text")));
    const int outerBody = int(text.indexOf(QLatin1String("Outer body text")));
    // The inner body's position must fall inside the frame's range, and the outer body's must come
    // before the frame starts.
    QVERIFY(frames[0]->firstPosition() <= innerBody && innerBody < frames[0]->lastPosition());
    QVERIFY(outerBody < frames[0]->firstPosition());
    // A left margin and a border are what make the frame visible as a framed, indented message.
    QVERIFY(frames[0]->frameFormat().leftMargin() > 0);
    QVERIFY(frames[0]->frameFormat().border() > 0);
    // The list of files is unchanged.
    QCOMPARE(dialog.findChild<QTreeWidget*>(QStringLiteral("listFiles"))->topLevelItemCount(), 1);
}

void MessageViewTest::headerTextIsNeverMarkup()
{
    Message message;
    message.Class("IPM.Note");
    // The subject holds HTML tags, an entity and a bell control character, and the sender holds a
    // link. The view must show all of them literally.
    message.Props()
        .String8(0x0037, "<b>Bold</b> &amp; <img src=\"x.png\">\a")
        .String8(0x0C1A, "<a href=\"http://example.com\">Eve</a>")
        .String8(0x1000, "body");
    CMainDlg dialog;
    QTextDocument* document = Load(dialog, message);
    const QString text = document->toPlainText();
    // The bell character is expected as U+2407, the Unicode control picture for bell. The control
    // character is replaced by a visible symbol, not dropped.
    QVERIFY2(text.contains(QString::fromUtf8("Subject: <b>Bold</b> &amp; <img src=\"x.png\">\u2407")),
        qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("From: <a href=\"http://example.com\">Eve</a>")), qPrintable(text));
    // No picture may appear, so the img tag in the subject was not interpreted.
    QVERIFY(ImageSizes(*document).isEmpty());
    const QTextCursor bold = document->find(QLatin1String("Bold"));
    QVERIFY(!bold.isNull());
    // Normal weight and no anchor on "Bold" show that the b and a tags were kept as text rather
    // than applied as formatting.
    QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(!bold.charFormat().isAnchor());
}

void MessageViewTest::htmlBodyShowsItsOwnPicturesOnly()
{
    // A picture beside the message that a path or file: link could reach.
    const QString outside = m_env.Temp() + QLatin1String("/outside.png");
    QFile file(outside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Png(5, 5, Qt::blue));
    file.close();

    const QByteArray html = "<html><body><p>Logo:<img src=\"cid:logo@example\"> "
                            "<img src=\"http://example.com/track.png\"> <img src=\"file://"
        + outside.toUtf8() + "\"> <img src=\"" + outside.toUtf8()
        + "\"> <img src=\"cid:missing@example\"></p></body></html>";
    Message message;
    message.Class("IPM.Note").Subject("Pictures");
    message.Props().Binary(0x1013, Bytes(html));
    tnef_fixture::Attachment& logo
        = message.AddAttachment().Title("logo.png").Data(Bytes(Png(3, 2, Qt::red)));
    // The attachment's content id is written in angle brackets while the HTML refers to it without
    // them. Matching has to ignore the brackets.
    logo.Props().String8(0x3712, "<logo@example>");

    CMainDlg dialog;
    QTextDocument* document = Load(dialog, message);
    QVERIFY2(document->toPlainText().contains(QLatin1String("Logo:")), qPrintable(document->toPlainText()));
    const QList<QSize> sizes = ImageSizes(*document);
    // Every img tag still yields a picture. Only the one matching attachment shows its own 3 by 2
    // image; the other four get the same 16 by 16 placeholder.
    QCOMPARE(sizes.size(), 5);
    QCOMPARE(sizes.count(QSize(3, 2)), 1); // the attached logo
    QCOMPARE(sizes.count(QSize(16, 16)), 4); // the placeholder for everything else
}

namespace {

// attAttachRenddata of an attached file at a rendering position (MS-OXTNEF 2.1.3.3).
ByteVector RenderDataAt(std::uint32_t position)
{
    // Builds 14 bytes: two leading bytes, the position as a 32-bit value through the fixture's
    // AppendU32, and eight fixed trailing bytes.
    ByteVector bytes { 1, 0 };
    tnef_fixture::AppendU32(bytes, position);
    bytes.insert(bytes.end(), { 32, 0, 32, 0, 0, 0, 0, 0 });
    return bytes;
}

} // namespace

void MessageViewTest::rtfBodyShowsItsAttachedPicturesInPlace_data()
{
    QTest::addColumn<QByteArray>("messageClass");
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("positionAsProperty");
    QTest::addColumn<QStringList>("order"); // texts of the body, in the order they show
    QTest::addColumn<QList<QSize>>("sizes"); // the pictures, in the order they show

    // HTML carried in RTF (MS-OXRTFEX): its cid: pictures are the attachments of those content ids.
    const QByteArray html = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 {\\*\\htmltag19 <html><body>}"
                            "\\htmlrtf {\\f0 Before}\\htmlrtf0 {\\*\\htmltag84 <p>Before "
                            "<img src=\"cid:image001.png@01D0ABCD.12345678\"> middle "
                            "<img src=\"cid:image002.png@01D0ABCD.12345678\"> "
                            "<img src=\"cid:gone@example\"> after</p>}{\\*\\htmltag </body></html>}}";
    // Expected order: the red image001 (3 by 2), then the blue image002 (4 by 5), then a 16 by 16
    // placeholder for cid:gone, which matches no attachment.
    const QList<QSize> htmlSizes { QSize(3, 2), QSize(4, 5), QSize(16, 16) };
    // The two rows of each kind differ in message class and in where the rendering position is
    // kept. In the held rows it is a long property, and the render data carries 0xFFFFFFFF
    // instead.
    QTest::newRow("html in RTF, with its own body file")
        << QByteArray("IPM.Microsoft Mail.Note") << html << false
        << QStringList { "Before", "middle", "after" } << htmlSizes;
    QTest::newRow("html in RTF, held")
        << QByteArray("IPM.Note") << html << true << QStringList { "Before", "middle", "after" } << htmlSizes;
    // An RTF body: the n-th attachment place shows the n-th attachment by rendering position, the
    // attachment not rendered (position 0xFFFFFFFF) shows nowhere, and a place past the last shows
    // nothing.
    const QByteArray placed = "{\\rtf1\\ansi\\pard Before {\\*\\objattph} middle \\objattph\\'20 after "
                              "{\\*\\objattph}\\par}";
    // Only two sizes are expected: red (position 7) fills the first place and blue (position 20)
    // the second. Green is unrendered, and the third place lies past the last rendered attachment,
    // so it shows nothing.
    QTest::newRow("attachment places, renddata")
        << QByteArray("IPM.Microsoft Mail.Note") << placed << false
        << QStringList { "Before", "middle", "after" } << QList<QSize> { QSize(3, 2), QSize(4, 5) };
    QTest::newRow("attachment places, property, held")
        << QByteArray("IPM.Note") << placed << true << QStringList { "Before", "middle", "after" }
        << QList<QSize> { QSize(3, 2), QSize(4, 5) };
}

// Attachments in the order blue, red, green: red is rendered first (position 7), blue second (20),
// green not at all; each has a content id.
void MessageViewTest::rtfBodyShowsItsAttachedPicturesInPlace()
{
    QFETCH(QByteArray, messageClass);
    QFETCH(QByteArray, rtf);
    QFETCH(bool, positionAsProperty);
    QFETCH(QStringList, order);
    QFETCH(QList<QSize>, sizes);

    Message message;
    message.Class(messageClass.toStdString()).Subject("Pictures").RtfBody(rtf.toStdString());
    struct Picture {
        const char* name;
        const char* contentId;
        QSize size;
        QColor color;
        std::uint32_t position;
    };
    // The array order is deliberately different from the rendering order, so a view that placed
    // attachments in storage order would put blue first and fail. image001's content id has no
    // angle brackets while the others do.
    const Picture pictures[] = {
        { "image002.png", "<image002.png@01D0ABCD.12345678>", QSize(4, 5), Qt::blue, 20 },
        { "image001.png", "image001.png@01D0ABCD.12345678", QSize(3, 2), Qt::red, 7 },
        { "unplaced.png", "<unplaced@example>", QSize(6, 6), Qt::green, 0xFFFFFFFF },
    };
    for (const Picture& picture : pictures) {
        tnef_fixture::Attachment& attachment = message.AddAttachment();
        // With positionAsProperty, the render data always says 0xFFFFFFFF and the real position
        // goes only into the long property below. The view must then take the position from that
        // property.
        attachment.RenderData(RenderDataAt(positionAsProperty ? 0xFFFFFFFF : picture.position))
            .Title(picture.name)
            .Data(Bytes(Png(picture.size.width(), picture.size.height(), picture.color)));
        attachment.Props().String8(0x3712, picture.contentId);
        if (positionAsProperty) {
            attachment.Props().Long(0x370B, static_cast<std::int32_t>(picture.position));
        }
    }

    CMainDlg dialog;
    QTextDocument* document = Load(dialog, message);
    const QString text = document->toPlainText();
    qsizetype at = -1;
    for (const QString& part : order) {
        const qsizetype found = text.indexOf(part, at + 1);
        QVERIFY2(found > at, qPrintable(part + QLatin1String(" in ") + text));
        at = found;
    }
    // Compares the full list in document order, so both the count and the order of pictures are
    // checked.
    QCOMPARE(ImageSizes(*document), sizes);
    // The pictures stand between the texts: the first after "Before", the second after "middle".
    const qsizetype firstPicture = text.indexOf(QChar::ObjectReplacementCharacter);
    QVERIFY(firstPicture > text.indexOf(QLatin1String("Before")));
    QVERIFY(firstPicture < text.indexOf(QLatin1String("middle")));
    QVERIFY(text.indexOf(QChar::ObjectReplacementCharacter, firstPicture + 1)
        > text.indexOf(QLatin1String("middle")));
    // Every attachment is still listed.
    QCOMPARE(dialog.findChild<QTreeWidget*>(QStringLiteral("listFiles"))->topLevelItemCount(), 3);
}

void MessageViewTest::messageWithoutBodySaysSoInGrey()
{
    Message message;
    message.Class("IPM.Note").Subject("Empty");
    CMainDlg dialog;
    QTextDocument* document = Load(dialog, message);
    // A null cursor means the text was not found, and the message's plain text is printed to help
    // diagnose.
    const QTextCursor line = document->find(QLatin1String("This message has no body."));
    QVERIFY2(!line.isNull(), qPrintable(document->toPlainText()));
    const QColor color = line.charFormat().foreground().color();
    // Grey is checked as red equal to green, with red strictly between 0x40 and 0xC0. For example,
    // 0x80 passes, while black (0) or white (0xFF) fails. Blue is not checked.
    QCOMPARE(color.red(), color.green());
    QVERIFY(color.red() > 0x40 && color.red() < 0xC0);
}

void MessageViewTest::dateIsShownInLocalTime()
{
    // The old TZ value is kept so it can be restored. A null result means TZ was unset, which is
    // distinct from an empty value.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    Message message;
    message.Class("IPM.Note").Subject("When");
    message.Props().SysTime(0x0039, 133'485'408'000'000'000ULL); // 2024-01-01T00:00:00Z
    CMainDlg dialog;
    const QString text = Load(dialog, message)->toPlainText();
    // TZ is restored before the check, because a failing QVERIFY returns at once and would
    // otherwise leave the zone changed for later tests.
    if (zone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", zone);
    }
    tzset();
    // Tokyo is UTC+9, so midnight UTC on 1 January 2024 shows as 09:00 on the same day.
    QVERIFY2(text.contains(QLatin1String("1 January 2024 09:00")), qPrintable(text));
}

void MessageViewTest::meetingTaskAndContactBlocks_data()
{
    QTest::addColumn<QString>("messageClass");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("meeting") << "IPM.Schedule.Meeting.Request"
                             << QStringList { "Location: Room 4", "Required: Ann; Ben",
                                    "Repeats: every week on Monday, 3 times" };
    QTest::newRow("task") << "IPM.Task" << QStringList { "Status: complete", "Complete: 100%" };
    QTest::newRow("contact") << "IPM.Contact"
                             << QStringList { "Name: Henry Hill", "E-mail: henry@example.com",
                                    "Phone (mobile): +1 555 0199" };
}

void MessageViewTest::meetingTaskAndContactBlocks()
{
    QFETCH(QString, messageClass);
    QFETCH(QStringList, lines);
    using tnef_fixture::kPsetidAddress;
    using tnef_fixture::kPsetidAppointment;
    using tnef_fixture::kPsetidTask;
    Message message;
    message.Class(messageClass.toStdString());
    ByteVector weekly;
    // Builds a binary value of five 16-bit fields followed by seven 32-bit fields. The meeting row
    // expects the view to read it as "every week on Monday, 3 times".
    for (std::uint16_t field : { 0x3004, 0x3004, 0x200B, 0x0001, 0 }) {
        tnef_fixture::AppendU16(weekly, field);
    }
    for (std::uint32_t field : { 0u, 1u, 0u, 0x02u, 0x2022u, 3u, 0u }) {
        tnef_fixture::AppendU32(weekly, field);
    }
    ByteVector one;
    // 0x3FF0000000000000 is the IEEE 754 bit pattern of the double 1.0. The task row expects it
    // shown as "Complete: 100%".
    tnef_fixture::AppendU64(one, 0x3FF0000000000000ULL); // 1.0
    // Every row sets the meeting, task and contact properties alike, so only the message class
    // decides which block the view shows.
    message.Props()
        .NamedString8(kPsetidAppointment, 0x8208, "Room 4")
        .NamedString8(kPsetidAppointment, 0x823B, "Ann; Ben")
        .NamedBinary(kPsetidAppointment, 0x8216, weekly)
        .NamedLong(kPsetidTask, 0x8101, 2)
        .NamedAdd(kPsetidTask, 0x8102, 0x0005, one)
        .String8(0x3001, "Henry Hill")
        .String8(0x3A1C, "+1 555 0199")
        .NamedString8(kPsetidAddress, 0x8083, "henry@example.com");
    CMainDlg dialog;
    const QString text = Load(dialog, message)->toPlainText();
    for (const QString& line : lines) {
        QVERIFY2(text.contains(line), qPrintable(text));
    }
}

void MessageViewTest::taskDatesAreTheSameDayInEveryZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("west of UTC") << QByteArray("America/New_York");
    QTest::newRow("east of UTC") << QByteArray("Pacific/Auckland");
}

void MessageViewTest::taskDatesAreTheSameDayInEveryZone()
{
    QFETCH(QByteArray, zone);
    const QByteArray saved = qgetenv("TZ");
    // Each row runs the same message under another TZ, and the old value is restored before any
    // check can return early.
    qputenv("TZ", zone);
    tzset();
    Message message;
    message.Class("IPM.Task").Subject("Report");
    // Dates at midnight, as the task's own zone stores them: 26 and 30 January 2015.
    message.Props()
        .NamedSysTime(tnef_fixture::kPsetidTask, 0x8104, 130'667'040'000'000'000ULL)
        .NamedSysTime(tnef_fixture::kPsetidTask, 0x8105, 130'670'496'000'000'000ULL);
    CMainDlg dialog;
    // Lines are compared whole, so "Start: Monday, 26 January 2015" must be a complete line. A
    // date shifted by a local conversion, such as to the evening before in America/New_York, would
    // give Sunday 25 January and fail.
    const QStringList lines = Load(dialog, message)->toPlainText().split(QLatin1Char('\n'));
    if (saved.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
    tzset();
    QVERIFY2(lines.contains(QLatin1String("Start: Monday, 26 January 2015")), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(QLatin1String("Due: Friday, 30 January 2015")), qPrintable(lines.join('\n')));
}

void MessageViewTest::meetingResponseAndExchangeSender_data()
{
    QTest::addColumn<QString>("messageClass");
    QTest::addColumn<QString>("headers"); // the transport headers, if any
    QTest::addColumn<QStringList>("lines");
    // Without transport headers, only the display name may be shown: "From: Jeffrey Stedfast" must
    // be a whole line, with no address after it.
    QTest::newRow("accepted, the directory name alone")
        << "IPM.Schedule.Meeting.Resp.Pos" << QString()
        << QStringList { "From: Jeffrey Stedfast", "Response: Accepted by Jeffrey Stedfast",
               "Comment: See you there", "Location: Room 4" };
    // In this row the address in "From:" and in the response line must come from the transport
    // headers, not from the message's own address properties.
    QTest::newRow("declined, by TNEF's name, the address from the transport headers")
        << "IPM.Microsoft Schedule.MtgRespN"
        << "From: Jeffrey Stedfast <jeff@example.com>\r\n"
        << QStringList { "From: Jeffrey Stedfast <jeff@example.com>",
               "Response: Declined by Jeffrey Stedfast <jeff@example.com>", "Comment: See you there" };
    QTest::newRow("tentative, by TNEF's name") << "IPM.Microsoft Schedule.MtgRespA" << QString()
                                               << QStringList { "Response: Tentative by Jeffrey Stedfast" };
}

void MessageViewTest::meetingResponseAndExchangeSender()
{
    QFETCH(QString, messageClass);
    QFETCH(QString, headers);
    QFETCH(QStringList, lines);
    Message message;
    // The body's CRLF is expected to show as a single space in the "Comment:" line.
    message.Class(messageClass.toStdString()).Subject("Planning").Body("See you\r\nthere");
    message.Props()
        .String8(0x0C1A, "Jeffrey Stedfast")
        .String8(0x0C1E, "EX")
        .String8(0x0C1F, "/o=ExchangeLabs/ou=Exchange Administrative Group/cn=Recipients/cn=jeff")
        .NamedString8(tnef_fixture::kPsetidAppointment, 0x8208, "Room 4");
    // Only the row with headers adds the property, so the other rows test the case where it is
    // absent.
    if (!headers.isEmpty()) {
        message.Props().String8(0x007D, headers.toStdString());
    }
    CMainDlg dialog;
    const QString text = Load(dialog, message)->toPlainText();
    const QStringList shown = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QVERIFY2(shown.contains(line), qPrintable(text));
    }
    // The directory-style address, recognisable by its "ExchangeLabs" part, must never appear,
    // whichever row runs.
    QVERIFY2(!text.contains(QLatin1String("ExchangeLabs")), qPrintable(text));
}

void MessageViewTest::emailHeaderLinesAndParts_data()
{
    QTest::addColumn<QByteArray>("email");
    QTest::addColumn<QStringList>("order"); // pieces of the view's text, in this order
    QTest::addColumn<int>("images");

    Message carried;
    carried.Class("IPM.Microsoft Mail.Note").Subject("Carried subject");
    carried.Props().String8(0x1000, "Carried body text");
    mime_fixture::Headers headers;
    headers.fromName = "J\xc3\xbcrgen M\xc3\xbcller";
    headers.fromAddress = "jm@example.org";
    headers.cc = "Kim <kim@example.org>";
    // The literal is split because a hex escape in C++ takes every following hex digit. Without
    // the split, \x9f and the letter e would be read as one escape.
    headers.subject = "Gr\xc3\xbc\xc3\x9f"
                      "e";
    const QString from = QString::fromUtf8("From: J\xc3\xbcrgen M\xc3\xbcller <jm@example.org>");
    const QString subject = QString::fromUtf8("Subject: Gr\xc3\xbc\xc3\x9f"
                                              "e");

    // The carried TNEF message is base64-encoded inside the email. The expected order requires the
    // attached message's label, with its file name, to come after the mail body and before the
    // carried subject and body.
    QTest::newRow("text and winmail.dat")
        << QByteArray::fromStdString(
               mime_fixture::Write(mime_fixture::Multipart("mixed",
                                       { mime_fixture::TextOf("Mail body text", "plain"),
                                           mime_fixture::Leaf(carried.Bytes(), "application", "ms-tnef",
                                               mime_fixture::Encoding::Base64, "winmail.dat") }),
                   headers))
        << QStringList { from, "To: Sam Reader <sam@example.org>", "Cc: Kim <kim@example.org>",
               "Date: ", subject, "Mail body text", "Attached message: winmail.dat",
               "Subject: Carried subject", "Carried body text" }
        << 0;
    const QByteArray png = Png(4, 3, Qt::red);
    // The HTML part refers to the picture by cid, and the picture part has that content id, so one
    // picture is expected.
    QTest::newRow("html with its own picture") << QByteArray::fromStdString(mime_fixture::Write(
        mime_fixture::Multipart("related",
            { mime_fixture::TextOf("<p>Html body text <img src=\"cid:p@x\"></p>", "html"),
                mime_fixture::WithContentId(
                    mime_fixture::Leaf(Bytes(png), "image", "png", mime_fixture::Encoding::Base64), "p@x") }),
        headers)) << QStringList { from, subject, "Html body text" }
                                               << 1;
    // The email is a single S/MIME leaf. The view must report it as encrypted and then show the
    // no-body line, with no pictures.
    QTest::newRow("encrypted") << QByteArray::fromStdString(mime_fixture::Write(
        mime_fixture::Leaf({ 'x' }, "application", "pkcs7-mime", mime_fixture::Encoding::Base64, "smime.p7m"),
        headers)) << QStringList { from, subject, "Security: encrypted", "This message has no body." }
                               << 0;
}

void MessageViewTest::emailHeaderLinesAndParts()
{
    QFETCH(QByteArray, email);
    QFETCH(QStringList, order);
    QFETCH(int, images);
    const QString path = m_env.Temp() + QLatin1String("/message.eml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(email);
    file.close();
    CMainDlg dialog;
    dialog.m_strFileName = path;
    dialog.LoadTnefFile();
    // The document is read right after LoadTnefFile, with no WaitUntilSettled as in Load.
    QTextDocument* document = dialog.BodyDocument();
    const QString text = document->toPlainText();
    qsizetype at = -1;
    for (const QString& part : order) {
        const qsizetype found = text.indexOf(part, at + 1);
        QVERIFY2(found > at, qPrintable(part + QLatin1String(" in ") + text));
        at = found;
    }
    // Only the number of pictures is compared here, not their sizes.
    QCOMPARE(ImageSizes(*document).size(), images);
}

QTEST_MAIN(MessageViewTest)
#include "tst_messageview.moc"
