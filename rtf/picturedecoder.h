// Decodes the pictures of a body at the size they are shown, within one pixel budget per document.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

class QTextDocument;

namespace rtf {

// Decoded pixels the pictures of one document may hold in all; pictures past it show as the
// placeholder, so that a body of many large pictures costs bounded memory.
inline constexpr qint64 kPictureBudgetPixels = 64LL * 1000 * 1000;
// A picture is decoded no larger than this on either side (pixels), whatever size it is shown at.
inline constexpr int kMaxDecodedSide = 1600;

struct DecodedPicture {
    QImage image; // null when the bytes are no picture that can be read
    QSizeF shownSize; // pixels
};

// Decodes a picture at most at the size it is shown (shownSize in pixels; a side of 0 or less
// follows the picture's own aspect, both 0 its own size), never above its own size, charging the
// pixels to the document's budgets. A picture whose size cannot be told before decoding, one of
// over 33 megapixels, or one the budgets no longer cover, becomes the placeholder.
DecodedPicture DecodePicture(
    QTextDocument& document, const QByteArray& data, const char* format, QSizeF shownSize);

// The plain grey square shown in place of a picture that is not shown.
QImage PlaceholderImage();

} // namespace rtf
