// Builds the body view from the message summaries: header blocks as plain text with formats (never
// as markup), bodies through the RTF reader or the sealed HTML document, attached messages framed.
#include "messageview.h"

#include "conversionrun.h"
#include "htmlbody.h"
#include "layoutbreaks.h"
#include "rtfreader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace {

// Pictures of cid: links larger than this are not read.
constexpr qint64 kMaxContentImageBytes = 32 * 1024 * 1024;
// Left margin of each attached message's frame; a frame nested in another frame is indented again
// by this amount.
constexpr int kFrameIndent = 14;

// Decodes with the string's explicit size, so a zero byte inside the text does not cut it short.
QString Text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Returns an empty string when the fields do not form a real date and time, and AddLine then
// leaves the line out. For example, month 13 makes the QDate invalid, so no Date line is shown.
QString TimeText(const MessageTime& time)
{
    const QDate date(time.year, time.month, time.day);
    const QTime clock(time.hour, time.minute, time.second);
    if (!date.isValid() || !clock.isValid()) {
        return {};
    }
    // A date (a task's start or due date) is the same day in every time zone.
    if (time.dateOnly) {
        return QLocale().toString(date, QLocale::LongFormat);
    }
    // File times are UTC and shown in the user's time; the old date attributes as written.
    const QDateTime moment
        = time.utc ? QDateTime(date, clock, Qt::UTC).toLocalTime() : QDateTime(date, clock);
    // The date in long form and the time in short form, joined by a space, both in the user's
    // default locale.
    const QLocale locale;
    return locale.toString(moment.date(), QLocale::LongFormat) + QLatin1Char(' ')
        + locale.toString(moment.time(), QLocale::ShortFormat);
}

// {"a", "b"} gives "a; b". An empty list gives an empty string, so AddLine shows no line for it.
QString JoinTexts(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts) {
        list << Text(text);
    }
    return list.join(QLatin1String("; "));
}

// An RTF body file from the private folder; one that was listed but could not be written is passed
// over.
void AppendRtfFile(const QString& path, QTextCursor& cursor, const ViewColors& colors, std::stop_token stop,
    const BodyPictures& pictures = {})
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray rtf = file.readAll();
        ReadRtfInto(QByteArrayView(rtf), cursor, colors, std::move(stop), pictures);
    }
}

// Appends messages, in the order they are given, at the end of the document. m_frames is a stack
// of open frames: depth 0 is the root frame, and each deeper message gets a bordered frame inside
// the frame of the message above it.
class MessageViewBuilder {
public:
    MessageViewBuilder(QTextDocument& document, const ViewColors& colors, std::stop_token stop)
        : m_cursor(&document)
        , m_colors(colors)
        , m_stop(std::move(stop))
    {
        // Starts at the end, so the view is added after whatever the document already holds.
        m_cursor.movePosition(QTextCursor::End);
        // The root frame sits at the bottom of the stack and stands for depth 0.
        m_frames.push_back(document.rootFrame());
    }

    void AddMessage(const MessageSummary& message)
    {
        // A negative depth counts as 0. A depth past the open frames is cut to their count, so a
        // message opens at most one level below the last one. Example: the stack holds only the
        // root and a message has depth 3; 3 becomes 1, and one frame is opened inside the root.
        const std::size_t depth
            = std::min(static_cast<std::size_t>(std::max(message.depth, 0)), m_frames.size());
        // Closes the frames of earlier messages at this depth or deeper and always keeps the root.
        // With a stack of [root, A] and the next message at depth 1, A is dropped and the new
        // frame is opened beside it in the root.
        m_frames.resize(std::max<std::size_t>(depth, 1));
        // Moves to the end of the enclosing frame, after any child frames already closed in it.
        m_cursor = m_frames.back()->lastCursorPosition();
        if (depth > 0) {
            QTextFrameFormat frame;
            frame.setBorder(1);
            frame.setBorderBrush(QColor(0xa0, 0xa0, 0xa0));
            frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            frame.setPadding(6);
            frame.setLeftMargin(kFrameIndent);
            frame.setTopMargin(8);
            frame.setBottomMargin(8);
            // insertFrame leaves the cursor inside the new frame, so the heading and everything
            // after it land in the frame.
            StartBlock();
            m_frames.push_back(m_cursor.insertFrame(frame));
            QTextCharFormat attached = LabelFormat();
            attached.setForeground(QColor(0x60, 0x60, 0x60));
            // A stream from an e-mail part is headed with the part's file name, such as winmail.dat.
            m_cursor.insertText(message.carrier.empty()
                    ? QStringLiteral("Attached message")
                    : QStringLiteral("Attached message: ") + Text(message.carrier),
                attached);
        }
        AddHeader(message);
        AddRule();
        AddBody(message);
    }

private:
    // Labels are bold and values use a plain format, so the bold of a label never carries over
    // into its value.
    static QTextCharFormat LabelFormat()
    {
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        return format;
    }

    // Continues in the current block when it is still empty, else starts a new one.
    void StartBlock(const QTextBlockFormat& format = QTextBlockFormat())
    {
        // A block's length counts its closing separator, so a length of 1 means the block is
        // empty. The character format is reset so that no earlier format carries into the new
        // text.
        if (m_cursor.block().length() <= 1) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(QTextCharFormat());
        } else {
            m_cursor.insertBlock(format, QTextCharFormat());
        }
    }

    // Fields with an empty value make no line, so fields a message lacks are simply absent.
    void AddLine(const QString& label, const QString& value)
    {
        if (value.isEmpty()) {
            return;
        }
        StartBlock();
        m_cursor.insertText(label + QLatin1String(": "), LabelFormat());
        m_cursor.insertText(value, QTextCharFormat());
    }

    void AddHeader(const MessageSummary& message)
    {
        // Gives "Name <address>" when both are present, the bare address when there is no name,
        // and the bare name when there is no address.
        QString from = Text(message.senderName);
        if (!message.senderAddress.empty()) {
            const QString address = Text(message.senderAddress);
            from = from.isEmpty() ? address : from + QLatin1String(" <") + address + QLatin1Char('>');
        }
        AddLine(QStringLiteral("From"), from);
        AddLine(QStringLiteral("To"), Text(message.to));
        AddLine(QStringLiteral("Cc"), Text(message.cc));
        // The sent time is preferred; the received time is shown only when there is no sent time.
        const std::optional<MessageTime>& date = message.sent ? message.sent : message.received;
        AddLine(QStringLiteral("Date"), date ? TimeText(*date) : QString());
        AddLine(QStringLiteral("Subject"), Text(message.subject));
        AddLine(QStringLiteral("Security"), Text(message.security));
        // Only High importance is shown; any other importance adds no line.
        if (message.importance == Importance::High) {
            AddLine(QStringLiteral("Importance"), QStringLiteral("High"));
        }
        if (message.meeting) {
            const MeetingSummary& meeting = *message.meeting;
            // The responder, the response and the comment are shown only when there is a response.
            // The meeting's times, place and attendees are shown either way.
            if (!meeting.response.empty()) {
                QString who = Text(meeting.responderName);
                if (!meeting.responderAddress.empty()) {
                    const QString address = Text(meeting.responderAddress);
                    who = who.isEmpty() ? address : who + QLatin1String(" <") + address + QLatin1Char('>');
                }
                // Reads, for example, "Accepted by Name <address>", or just the response when
                // nobody is named.
                AddLine(QStringLiteral("Response"),
                    who.isEmpty() ? Text(meeting.response)
                                  : QStringLiteral("%1 by %2").arg(Text(meeting.response), who));
                AddLine(QStringLiteral("Comment"), Text(meeting.comment));
            }
            AddLine(QStringLiteral("Start"), meeting.start ? TimeText(*meeting.start) : QString());
            AddLine(QStringLiteral("End"), meeting.end ? TimeText(*meeting.end) : QString());
            AddLine(QStringLiteral("Location"), Text(meeting.location));
            AddLine(QStringLiteral("Organizer"), Text(meeting.organizer));
            AddLine(QStringLiteral("Required"), JoinTexts(meeting.required));
            AddLine(QStringLiteral("Optional"), JoinTexts(meeting.optional));
            AddLine(QStringLiteral("Repeats"), Text(meeting.recurrence));
        }
        if (message.task) {
            const TaskSummary& task = *message.task;
            AddLine(QStringLiteral("Start"), task.start ? TimeText(*task.start) : QString());
            AddLine(QStringLiteral("Due"), task.due ? TimeText(*task.due) : QString());
            AddLine(QStringLiteral("Status"), Text(task.status));
            AddLine(QStringLiteral("Complete"),
                task.percentComplete ? QString::number(*task.percentComplete) + QLatin1Char('%') : QString());
        }
        if (message.contact) {
            const ContactSummary& contact = *message.contact;
            AddLine(QStringLiteral("Name"), Text(contact.name));
            AddLine(QStringLiteral("E-mail"), JoinTexts(contact.emails));
            // One line for each phone number, with that number's own label in parentheses.
            for (const LabelledText& phone : contact.phones) {
                AddLine(QStringLiteral("Phone (%1)").arg(Text(phone.label)), Text(phone.text));
            }
        }
    }

    void AddRule()
    {
        QTextBlockFormat rule;
        // A block whose trailing horizontal ruler draws a line across the full width.
        rule.setProperty(
            QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        StartBlock(rule);
        // Opens an empty plain block after the rule, so the body starts below the rule and does
        // not take on the rule's format.
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }

    void AddBody(const MessageSummary& message)
    {
        const MessageBody& body = message.body;
        switch (body.form) {
        case BodyForm::RtfFile:
            AppendRtfFile(QFile::decodeName(QByteArray::fromStdString(body.file)), m_cursor, m_colors, m_stop,
                PicturesOf(message));
            break;
        case BodyForm::Rtf:
            ReadRtfInto(QByteArrayView(body.text.data(), static_cast<qsizetype>(body.text.size())), m_cursor,
                m_colors, m_stop, PicturesOf(message));
            break;
        case BodyForm::Html:
            // The HTML body gets only the content-id lookup; the lookup by attachment place goes
            // only to RTF bodies.
            rtf::InsertHtmlBody(m_cursor, Text(body.text), PicturesOf(message).byContentId);
            break;
        case BodyForm::Text: {
            QString text = Text(body.text);
            // insertText makes a new block for each line feed. Turning CRLF into LF first keeps
            // carriage returns out of the text.
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            m_cursor.insertText(text, QTextCharFormat());
            break;
        }
        case BodyForm::None: {
            QTextCharFormat grey;
            grey.setForeground(QColor(0x80, 0x80, 0x80));
            grey.setFontItalic(true);
            m_cursor.insertText(QStringLiteral("This message has no body."), grey);
            break;
        }
        }
    }

    // The message's own attached files that its body names: by content id (cid: URLs), and at the
    // body's n-th attachment place the n-th file by rendering position. The summary outlives them.
    static BodyPictures PicturesOf(const MessageSummary& message)
    {
        // Nothing is read here. Each lookup reads its file only when the body asks for that
        // picture.
        BodyPictures pictures;
        const std::map<std::string, std::string>& files = message.contentFiles;
        pictures.byContentId = [&files](const QString& contentId) {
            const auto found = files.find(contentId.toStdString());
            return found == files.end() ? QByteArray() : ReadContentImage(found->second);
        };
        // placed keeps the paths in the order renderedFiles yields them, so place 0 is the first
        // and place 2 is the third. A place that is negative or past the end gives no bytes.
        if (!message.renderedFiles.empty()) {
            std::vector<const std::string*> placed;
            placed.reserve(message.renderedFiles.size());
            for (const auto& [position, path] : message.renderedFiles) {
                placed.push_back(&path);
            }
            pictures.byPlace = [placed = std::move(placed)](int place) {
                return place >= 0 && static_cast<std::size_t>(place) < placed.size()
                    ? ReadContentImage(*placed[static_cast<std::size_t>(place)])
                    : QByteArray();
            };
        }
        return pictures;
    }

    // The bytes of an attached picture from the private folder, read only when it is a reasonable
    // size; the HTML reader decodes them at the size shown.
    static QByteArray ReadContentImage(const std::string& path)
    {
        // decodeName turns the stored path from its local byte encoding into a QString.
        const QString name = QFile::decodeName(QByteArray::fromStdString(path));
        const QFileInfo info(name);
        // Paths that are not regular files, and files over the cap, are refused before any bytes
        // are read.
        if (!info.isFile() || info.size() > kMaxContentImageBytes) {
            return {};
        }
        QFile file(name);
        // The read is also capped, so a file that grows after the size check still yields at most
        // the cap.
        return file.open(QIODevice::ReadOnly) ? file.read(kMaxContentImageBytes) : QByteArray();
    }

    QTextCursor m_cursor;
    ViewColors m_colors;
    // Handed to each RTF read, so a stop request can end a long body early.
    std::stop_token m_stop;
    // m_frames.back() is the frame the next message at the current depth is placed in.
    std::vector<QTextFrame*> m_frames; // the frame of each open message, the top one the root
};

// Without summaries (a stand-in conversion run), the RTF body files alone, oldest first.
void ShowBodyFiles(QTextDocument& document, const ConversionRun& run, const ViewColors& colors)
{
    // Appends after what the document already holds, one RTF body file after another, in the order
    // run.Files() lists them. Files of other kinds are skipped.
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    for (const ProducedFile& file : run.Files()) {
        if (file.kind == ProducedKind::Body) {
            AppendRtfFile(
                QFile::decodeName(QByteArray::fromStdString(file.path)), cursor, colors, run.Settings().stop);
        }
    }
}

} // namespace

// When there are summaries, the builder shows each one with its headers, and a stop request ends
// the loop before the next message.
void ShowMessages(QTextDocument& document, const ConversionRun& run, const ViewColors& colors)
{
    if (run.Summaries().empty()) {
        ShowBodyFiles(document, run, colors);
    } else {
        MessageViewBuilder builder(document, colors, run.Settings().stop);
        for (const MessageSummary& message : run.Summaries()) {
            if (run.StopRequested()) {
                // Returning here also skips the layout breaks below.
                return;
            }
            builder.AddMessage(message);
        }
    }
    // Whatever the bodies hold, the view lays them out in linear time.
    rtf::AddLayoutBreaks(document, run.Settings().stop);
}

// The subject of the first summary, or an empty string when the run has no summaries.
QString TopMessageSubject(const ConversionRun& run)
{
    return run.Summaries().empty() ? QString() : Text(run.Summaries().front().subject);
}
