// The reader's entry point: RTF through the parser into the document, anything else as plain text.
#include "rtfreader.h"

#include "codepage.h"
#include "documentbuilder.h"
#include "parser.h"

#include <QTextCharFormat>
#include <QTextCursor>

RtfReadStatus ReadRtfInto(QByteArrayView rtf, QTextCursor& cursor, const ViewColors& colors,
    std::stop_token stop, const BodyPictures& pictures)
{
    cursor.beginEditBlock();
    RtfReadStatus status = RtfReadStatus::NotRtf;
    if (rtf::LooksLikeRtf(rtf)) {
        rtf::DocumentBuilder builder(cursor, colors, std::move(stop), pictures);
        status = rtf::Read(rtf, builder);
    } else {
        QString text
            = rtf::DecodePlainText(std::string_view(rtf.data(), static_cast<std::size_t>(rtf.size())));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        cursor.insertText(text, QTextCharFormat()); // nothing of an earlier body's format carries over
    }
    cursor.endEditBlock();
    return status;
}
