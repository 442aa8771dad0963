// Scaled picture decoding: the reader asks the image handler for the shown size only, so that a
// small file that expands to a huge bitmap never does so in memory.
#include "picturedecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace rtf {

namespace {

// The document property that counts the pixels its pictures already hold.
constexpr char kUsedPixelsProperty[] = "tarnwickPicturePixels";
// The document property that counts the pixels read to decode them.
constexpr char kReadPixelsProperty[] = "tarnwickPictureReadPixels";
// A picture larger than this is not read at all: Qt refuses images over 128 MB, which 33 megapixels
// of four bytes stay within, and reading one costs a fixed amount of time per pixel.
constexpr qint64 kMaxSourcePixels = 33LL * 1000 * 1000;
// Pixels read per document to decode its pictures: what bounds the time they take.
constexpr qint64 kReadBudgetPixels = 300LL * 1000 * 1000;

// The size shown for a picture of the given size, from what the body asks for.
QSizeF ShownSize(QSizeF requested, QSize source)
{
    qreal width = requested.width();
    qreal height = requested.height();
    if (width <= 0 && height <= 0) {
        width = source.width();
        height = source.height();
        // A picture without a size of its own is shown no larger than it is decoded.
        const qreal scale = std::min({ 1.0, kMaxDecodedSide / std::max<qreal>(width, 1),
            kMaxDecodedSide / std::max<qreal>(height, 1) });
        width *= scale;
        height *= scale;
    } else if (width <= 0) {
        width = height * source.width() / std::max(1, source.height());
    } else if (height <= 0) {
        height = width * source.height() / std::max(1, source.width());
    }
    return { width, height };
}

// Each side at most the shown size, the source size and the decoding limit.
QSize DecodedSize(QSizeF shown, QSize source)
{
    const auto side = [](qreal shownSide, int sourceSide) {
        const qreal limited = std::min<qreal>(
            { std::ceil(shownSide), static_cast<qreal>(sourceSide), static_cast<qreal>(kMaxDecodedSide) });
        return std::max(1, static_cast<int>(limited));
    };
    return { side(shown.width(), source.width()), side(shown.height(), source.height()) };
}

} // namespace

QImage PlaceholderImage()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0xd0, 0xd0, 0xd0));
    return image;
}

// Whether the document's budgets still cover a picture: the pixels it keeps, and (when the image
// handler cannot scale while decoding) the pixels decoded to get them. If so, charges them.
bool ChargeBudget(QTextDocument& document, QSize decoded, qint64 sourcePixels)
{
    const qint64 pixels = static_cast<qint64>(decoded.width()) * decoded.height();
    const qint64 used = document.property(kUsedPixelsProperty).toLongLong();
    const qint64 read = document.property(kReadPixelsProperty).toLongLong();
    if (pixels > kPictureBudgetPixels - used || sourcePixels > kMaxSourcePixels
        || sourcePixels > kReadBudgetPixels - read) {
        return false;
    }
    document.setProperty(kUsedPixelsProperty, used + pixels);
    document.setProperty(kReadPixelsProperty, read + sourcePixels);
    return true;
}

// Scaled in two steps: a fast one to one and a half times the size, then a smooth one, which alone
// would cost seconds on a large source.
QImage Scaled(QImage image, QSize size)
{
    if (image.width() > 2 * size.width() && image.height() > 2 * size.height()) {
        image = image.scaled(size * 3 / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

DecodedPicture DecodePicture(
    QTextDocument& document, const QByteArray& data, const char* format, QSizeF shownSize)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    if (!reader.canRead()) {
        return {};
    }
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty()) {
        // Without its size there is no telling what decoding it would cost.
        return { PlaceholderImage(), ShownSize(shownSize, QSize(16, 16)) };
    }
    const QSizeF shown = ShownSize(shownSize, source);
    const QSize decoded = DecodedSize(shown, source);
    // JPEG decoding scales by itself at little cost; Qt's PNG reader scales slowly, so other formats are
    // read whole and scaled after.
    const bool scalesWhileReading = reader.format() == "jpeg";
    const qint64 sourcePixels
        = scalesWhileReading ? 0 : static_cast<qint64>(source.width()) * source.height();
    if (!ChargeBudget(document, decoded, sourcePixels)) {
        return { PlaceholderImage(), shown };
    }
    if (scalesWhileReading && decoded != source) {
        reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    if (image.size() != decoded) {
        image = Scaled(std::move(image), decoded);
    }
    return { std::move(image), shown };
}

} // namespace rtf
