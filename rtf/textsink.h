// Where the reader's decoded text goes: body runs in one format, or the text of an HTML body, a
// field instruction or a font name, each decoded from the code page it was written in.
#pragma once

#include "codepage.h"
#include "rtfoutput.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace rtf {

enum class Sink { None, Body, Html, FieldInstruction, FontName };

// Bytes are kept while they come in one code page for one sink, and decoded when either changes;
// body text is kept while it comes in one format, and handed to the output as one run.
class TextSink {
public:
    // The text a sink other than the body appends to, looked up when its bytes are decoded.
    using Target = std::function<QString&(Sink)>;

    TextSink(Output& output, Target target)
        : m_output(output)
        , m_target(std::move(target))
    {
    }

    // Text that follows goes to the sink, decoded from the code page.
    void Switch(Sink sink, int codePage);
    // Body text that follows has this format; the run before it ends when the format differs.
    void SetBodyFormat(CharFormat format);
    void AddBytes(std::string_view bytes) { m_pendingBytes.append(bytes); }
    void AddChars(QStringView chars);
    // Decodes the pending bytes into their sink.
    void FlushBytes();
    // Hands the pending body text to the output.
    void FlushBody();
    Sink Pending() const { return m_pendingSink; }

private:
    QString& TextOf(Sink sink);

    Output& m_output;
    Target m_target;
    CodePageDecoder m_decoder;
    std::string m_pendingBytes;
    Sink m_pendingSink = Sink::None;
    int m_pendingCodePage = kDefaultCodePage;
    QString m_pendingText;
    CharFormat m_pendingFormat;
};

// Removes from body text what must not reach a document as text: control characters (breaks come
// as their own events), frame and object markers, and unpaired surrogates.
void SanitizeText(QString& text);

} // namespace rtf
