// Pending bytes and runs of the reader's text, and what body text may hold.
#include "textsink.h"

namespace rtf {

// Body text and text with no sink chosen share the pending run; the string of every other sink is
// asked of m_target at each call.
QString& TextSink::TextOf(Sink sink)
{
    if (sink == Sink::Body || sink == Sink::None) {
        return m_pendingText;
    }
    return m_target(sink);
}

// Pending bytes are decoded under the sink and code page they came with before either changes; the
// same pair again leaves them pending, so a character split across tokens still decodes whole.
void TextSink::Switch(Sink sink, int codePage)
{
    if (sink != m_pendingSink || codePage != m_pendingCodePage) {
        FlushBytes();
        m_pendingSink = sink;
        m_pendingCodePage = codePage;
    }
}

// The run so far goes out in the old format before the new one is kept, while an equal format
// keeps one run growing.
void TextSink::SetBodyFormat(CharFormat format)
{
    if (!(format == m_pendingFormat)) {
        FlushBody();
        m_pendingFormat = std::move(format);
    }
}

void TextSink::AddChars(QStringView chars)
{
    // Pending bytes are decoded first so that they keep their place before these characters.
    FlushBytes();
    TextOf(m_pendingSink).append(chars);
}

void TextSink::FlushBytes()
{
    if (m_pendingBytes.empty()) {
        return;
    }
    // Bytes that come with no sink chosen are dropped undecoded.
    if (m_pendingSink != Sink::None) {
        m_decoder.Decode(m_pendingCodePage, m_pendingBytes, TextOf(m_pendingSink));
    }
    m_pendingBytes.clear();
}

void TextSink::FlushBody()
{
    // Only body bytes are decoded here; bytes of another sink stay pending.
    if (m_pendingSink == Sink::Body) {
        FlushBytes();
    }
    if (m_pendingText.isEmpty()) {
        return;
    }
    // A run made only of removed characters, such as a lone control byte, ends up empty and is not
    // handed out.
    SanitizeText(m_pendingText);
    if (!m_pendingText.isEmpty()) {
        m_output.Text(m_pendingText, m_pendingFormat);
    }
    m_pendingText.clear();
}

void SanitizeText(QString& text)
{
    // Paired surrogates are flagged too, which only sends the text through the slower copy below,
    // where they are kept as they are.
    auto needsWork = [](char16_t c) {
        return (c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC
            || (c >= 0xD800 && c <= 0xDFFF);
    };
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype first = 0;
    while (first < n && !needsWork(data[first])) {
        ++first;
    }
    if (first == n) {
        return;
    }
    QString clean;
    clean.reserve(n);
    clean.append(text.constData(), first);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = data[i];
        // A high surrogate followed by a low one is kept as a pair (U+1F600 as D83D DE00); a
        // surrogate in any other place becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF) {
            clean.append(QChar(c));
            clean.append(QChar(data[i + 1]));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            clean.append(QChar(0xFFFD));
        } else if (c == 0x2029) {
            clean.append(QChar(QChar::LineSeparator));
        } else if ((c < 0x20 && c != u'\t') || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC) {
            continue;
        } else {
            clean.append(QChar(c));
        }
    }
    text = std::move(clean);
}

} // namespace rtf
