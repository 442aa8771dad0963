// HTML bodies: parsed in a sealed document whose resources come from data: URLs only, then copied
// into the target with every picture renamed to an internal resource.
#include "htmlbody.h"

#include "documentbuilder.h"

#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <vector>

namespace rtf {

namespace {

// A document that never reads anything outside its own text: only data: URLs resolve, and cid:
// pictures through the resolver the caller gives.
class SealedDocument final : public QTextDocument {
public:
    // Keeps a reference to the caller's resolver, so the resolver has to outlive the document;
    // InsertHtmlBody meets this by keeping the document local to the call.
    explicit SealedDocument(const ContentImageResolver& contentImages)
        : m_contentImages(contentImages)
    {
    }

protected:
    // The schemes are compared without regard to case, so "DATA:" and "Cid:" also match. A cid:
    // path is passed on fully decoded, so "cid:part%401" asks the resolver for "part@1". A null
    // image from the resolver becomes an empty variant, the same result as an unknown name.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
            return QTextDocument::loadResource(type, name);
        }
        if (type == QTextDocument::ImageResource && m_contentImages
            && name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
            const QImage image = m_contentImages(name.path(QUrl::FullyDecoded));
            return image.isNull() ? QVariant() : QVariant(image);
        }
        // File paths, relative names, network schemes, and cid: names asked for as anything other
        // than an image all get an empty variant, so nothing outside the HTML text is read.
        return {};
    }

private:
    const ContentImageResolver& m_contentImages;
};

// A flat grey 16 by 16 opaque image that stands in for any picture whose data cannot be obtained.
QImage PlaceholderImage()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0xd0, 0xd0, 0xd0));
    return image;
}

// Converts the three variant types a resource can come back as into one QImage. Any other type
// gives a null image, which SealFormats replaces with the placeholder.
QImage ImageOf(const QVariant& resource)
{
    if (resource.userType() == QMetaType::QImage) {
        return resource.value<QImage>();
    }
    if (resource.userType() == QMetaType::QPixmap) {
        return resource.value<QPixmap>().toImage();
    }
    // Raw bytes are decoded by detecting their image format. Bytes that do not form an image give
    // a null image.
    if (resource.userType() == QMetaType::QByteArray) {
        return QImage::fromData(resource.toByteArray());
    }
    return {};
}

// Clears background pictures from this frame, from each cell when the frame is a table, and from
// every frame nested below it, depth first.
void ClearBackgroundImages(QTextFrame* frame)
{
    QTextFrameFormat format = frame->frameFormat();
    if (format.hasProperty(QTextFormat::BackgroundImageUrl)) {
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        frame->setFrameFormat(format);
    }
    // A table cell keeps its own format, apart from the frame format, so each cell has to be
    // checked on its own.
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

// Renames every picture to an internal resource of the target (its own data, or the placeholder)
// and drops background pictures, so that the target never looks a name up outside itself.
void SealFormats(SealedDocument& source, QTextDocument& target)
{
    // Frames and cells are handled here. Blocks and text fragments are handled in the walk below.
    ClearBackgroundImages(source.rootFrame());

    // The ranges to change are collected first and changed only afterwards, because setting a
    // format while walking the fragments could split or merge the very fragments being walked.
    struct Marked {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Marked> fragments;
    // Both a block's own format and its block character format can carry a background picture, so
    // each is cleared separately.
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
            // Only picture fragments and fragments with a background picture are recorded. Other
            // text keeps its format untouched.
            if (format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl)) {
                fragments.push_back({ fragment.position(), fragment.length(), format });
            }
        }
    }

    // One placeholder image is shared by every picture that fails, but each such picture still
    // gets a resource name of its own.
    const QImage placeholder = PlaceholderImage();
    for (auto& [position, length, format] : fragments) {
        QTextCursor cursor(&source);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        if (format.isImageFormat()) {
            QTextImageFormat image = format.toImageFormat();
            // The lookup goes through SealedDocument::loadResource, so only data: URLs and
            // resolved cid: pictures produce an image. Every other name comes back null and turns
            // into the placeholder.
            QImage data = ImageOf(source.resource(QTextDocument::ImageResource, QUrl(image.name())));
            if (data.isNull()) {
                data = placeholder;
            }
            // Every picture gets a fresh name, even when two pictures share a source. The image is
            // stored in the target document rather than the temporary source, so it is still there
            // after the source is destroyed. The copied fragment keeps the new name.
            const QString name = NewImageResourceName();
            target.addResource(QTextDocument::ImageResource, QUrl(name), data);
            image.setName(name);
            format = image;
        }
        // The new format replaces the format over exactly the recorded range. For a fragment that
        // is not a picture, this only removes its background picture.
        cursor.setCharFormat(format);
    }
}

} // namespace

// Parses the HTML in a temporary sealed document, rewrites its pictures into resources of the
// target, and then inserts the result as one fragment at the cursor. The temporary document is
// destroyed at return; only the renamed images stored in the target remain.
void InsertHtmlBody(QTextCursor& cursor, const QString& html, const ContentImageResolver& contentImages)
{
    QTextDocument* target = cursor.document();
    SealedDocument source(contentImages);
    // The temporary document is thrown away after the call, so recording undo steps for the
    // sealing edits would serve no purpose.
    source.setUndoRedoEnabled(false);
    // This is set before setHtml, so text the HTML leaves unstyled takes the target's font.
    source.setDefaultFont(target->defaultFont());
    source.setHtml(html);
    SealFormats(source, *target);
    cursor.insertFragment(QTextDocumentFragment(&source));
}

} // namespace rtf
