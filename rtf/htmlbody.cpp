// HTML bodies: parsed in a sealed document whose resources come from data: URLs only, then copied
// into the target with every picture renamed to an internal resource.
#include "htmlbody.h"

#include "documentbuilder.h"
#include "picturedecoder.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace rtf {

namespace {

// The bytes a data: URL carries (RFC 2397), base64 or percent-encoded.
QByteArray DataUrlPayload(const QUrl& url)
{
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = path.indexOf(',');
    if (comma < 0) {
        return {};
    }
    const QByteArray data = QByteArray::fromPercentEncoding(path.mid(comma + 1));
    if (path.left(comma).toLower().endsWith(";base64")) {
        return QByteArray::fromBase64(data);
    }
    return data;
}

// A document that never reads anything outside its own text: only data: URLs resolve, and cid:
// pictures through the resolver the caller gives.
class SealedDocument final : public QTextDocument {
public:
    explicit SealedDocument(const ContentImageResolver& contentImages)
        : m_contentImages(contentImages)
    {
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource && m_contentImages
            && name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
            const QByteArray bytes = m_contentImages(name.path(QUrl::FullyDecoded));
            return bytes.isEmpty() ? QVariant() : QVariant(bytes);
        }
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0) {
            return {};
        }
        if (type == QTextDocument::ImageResource) {
            // Its bytes only: the base class would decode them whole, whatever size they expand to.
            return DataUrlPayload(name);
        }
        return QTextDocument::loadResource(type, name);
    }

private:
    const ContentImageResolver& m_contentImages;
};

// Tables nested deeper than this in an HTML body are shown as plain paragraphs: laying nested tables
// out costs time that grows exponentially with their depth (eight levels repeated over 60 KB took
// 1.5 s, four take a fifth of that).
constexpr int kMaxHtmlTableDepth = 4;

bool IsTableTag(QStringView name)
{
    static const char16_t* const kNames[]
        = { u"table", u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"caption", u"col", u"colgroup" };
    for (const char16_t* known : kNames) {
        if (name.compare(QStringView(known), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// The HTML with the table tags past the depth limit replaced: tables, rows and cells become
// paragraphs (which do not nest, unlike blocks, whose depth costs the parser time too), the
// other table parts go. Tags are found by their angle brackets, comments skipped, in one pass. A
// quoted ">" ends a tag here: that counts a table the parser may not see, never the other way.
QString LimitTableNesting(const QString& html)
{
    QString out;
    out.reserve(html.size());
    const QStringView text(html);
    const qsizetype n = text.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0) {
            out.append(text.mid(i));
            break;
        }
        out.append(text.mid(i, open - i));
        if (text.mid(open).startsWith(u"<!--")) {
            const qsizetype close = text.indexOf(u"-->", open + 4);
            const qsizetype end = close < 0 ? n : close + 3;
            out.append(text.mid(open, end - open));
            i = end;
            continue;
        }
        qsizetype p = open + 1;
        const bool closing = p < n && text[p] == u'/';
        if (closing) {
            ++p;
        }
        const qsizetype nameStart = p;
        while (p < n && text[p].isLetterOrNumber()) {
            ++p;
        }
        const QStringView name = text.mid(nameStart, p - nameStart);
        while (p < n && text[p] != u'>') {
            ++p;
        }
        const qsizetype end = p < n ? p + 1 : n;
        i = end;
        if (name.isEmpty() || !IsTableTag(name)) {
            out.append(text.mid(open, end - open));
            continue;
        }
        const bool isTable = name.compare(u"table", Qt::CaseInsensitive) == 0;
        if (isTable && !closing) {
            ++depth;
        }
        const bool tooDeep = depth > kMaxHtmlTableDepth;
        if (isTable && closing && depth > 0) {
            --depth;
        }
        if (!tooDeep) {
            out.append(text.mid(open, end - open));
        } else if (isTable || name.compare(u"tr", Qt::CaseInsensitive) == 0
            || name.compare(u"td", Qt::CaseInsensitive) == 0
            || name.compare(u"th", Qt::CaseInsensitive) == 0) {
            out.append(closing ? u"</p>" : u"<p>");
        }
    }
    return out;
}

// The HTML with every table, row and cell tag made a paragraph, wherever it stands.
QString WithoutTables(QString html)
{
    static const QRegularExpression tableTag(
        QStringLiteral("<(/?)(?:table|tr|td|th)(?![a-z0-9])"), QRegularExpression::CaseInsensitiveOption);
    return html.replace(tableTag, QStringLiteral("<\\1p"));
}

// How deep tables nest in a frame, walked without recursion.
int TableDepth(QTextFrame* root)
{
    int deepest = 0;
    std::vector<std::pair<QTextFrame*, int>> pending { { root, 0 } };
    while (!pending.empty()) {
        const auto [frame, above] = pending.back();
        pending.pop_back();
        const int depth = above + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
        deepest = std::max(deepest, depth);
        for (QTextFrame* child : frame->childFrames()) {
            pending.emplace_back(child, depth);
        }
    }
    return deepest;
}

void ClearBackgroundImages(QTextFrame* frame)
{
    QTextFrameFormat format = frame->frameFormat();
    if (format.hasProperty(QTextFormat::BackgroundImageUrl)) {
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        frame->setFrameFormat(format);
    }
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat cellFormat = cell.format();
                if (cellFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
                    cellFormat.clearProperty(QTextFormat::BackgroundImageUrl);
                    cell.setFormat(cellFormat);
                }
            }
        }
    }
    for (QTextFrame* child : frame->childFrames()) {
        ClearBackgroundImages(child);
    }
}

// Decodes a picture the HTML names at the size its tag asks for (or its own), within the target's
// budget. Only data: and cid: URLs ever resolve, and they resolve to their bytes.
DecodedPicture DecodeResource(QTextDocument& target, const QVariant& resource, const QTextImageFormat& format)
{
    const QSizeF asked(format.hasProperty(QTextFormat::ImageWidth) ? format.width() : 0,
        format.hasProperty(QTextFormat::ImageHeight) ? format.height() : 0);
    if (resource.userType() == QMetaType::QByteArray) {
        return DecodePicture(target, resource.toByteArray(), nullptr, asked);
    }
    return {};
}

// Renames every picture to an internal resource of the target (its own data, or the placeholder)
// and drops background pictures, so that the target never looks a name up outside itself.
void SealFormats(SealedDocument& source, QTextDocument& target)
{
    ClearBackgroundImages(source.rootFrame());

    struct Marked {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Marked> fragments;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl)) {
            QTextCursor cursor(block);
            QTextBlockFormat format = block.blockFormat();
            format.clearProperty(QTextFormat::BackgroundImageUrl);
            cursor.setBlockFormat(format);
        }
        if (block.charFormat().hasProperty(QTextFormat::BackgroundImageUrl)) {
            QTextCursor cursor(block);
            QTextCharFormat format = block.charFormat();
            format.clearProperty(QTextFormat::BackgroundImageUrl);
            cursor.setBlockCharFormat(format);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl)) {
                fragments.push_back({ fragment.position(), fragment.length(), format });
            }
        }
    }

    const QImage placeholder = PlaceholderImage();
    for (auto& [position, length, format] : fragments) {
        QTextCursor cursor(&source);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        if (format.isImageFormat()) {
            QTextImageFormat image = format.toImageFormat();
            const DecodedPicture picture = DecodeResource(
                target, source.resource(QTextDocument::ImageResource, QUrl(image.name())), image);
            const QString name = NewImageResourceName();
            target.addResource(QTextDocument::ImageResource, QUrl(name),
                picture.image.isNull() ? placeholder : picture.image);
            image.setName(name);
            if (!picture.image.isNull()) {
                image.setWidth(picture.shownSize.width());
                image.setHeight(picture.shownSize.height());
            }
            format = image;
        }
        cursor.setCharFormat(format);
    }
}

} // namespace

void InsertHtmlBody(QTextCursor& cursor, const QString& html, const ContentImageResolver& contentImages)
{
    QTextDocument* target = cursor.document();
    SealedDocument source(contentImages);
    source.setUndoRedoEnabled(false);
    source.setDefaultFont(target->defaultFont());
    source.setHtml(LimitTableNesting(html));
    if (TableDepth(source.rootFrame()) > kMaxHtmlTableDepth) {
        // Tags counted in the text do not always nest as the HTML parser nests them (closing tags
        // it passes over, quotes it reads otherwise): a body that still nests too deep shows no
        // tables at all.
        source.setHtml(WithoutTables(html));
    }
    SealFormats(source, *target);
    cursor.insertFragment(QTextDocumentFragment(&source));
}

} // namespace rtf
