// The messages of an e-mail file parsed one at a time, each checked against the caps before it is
// handed on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "mboxsplitter.h"
#include "mimeoutline.h"
#include "parsedmail.h"

struct TnefPart;

struct ParserOptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

// Parses the file open at `fd` (taken over) from its start, past a UTF-8 byte-order mark: one message,
// or in an mbox each message in turn, as its separator lines divide it (MboxSplitter), each parsed on its
// own so that one GMime cannot read is passed over rather than ending the mbox. Each message's parts, depth
// and header lines are counted on their own: an mbox is an archive of e-mails, each under the caps, not one
// e-mail. The outline reads each byte before the parser does, so what the parser builds for one message stays
// within the caps.
class MessageReader {
public:
    MessageReader(int fd, bool mbox);
    // One e-mail held in memory (an attachment of another input), copied into the reader's stream and
    // checked whole against the caps before it is parsed.
    explicit MessageReader(ByteSpan bytes);
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;

    enum class Step {
        Message, // `message` is the next one with a mail header
        End, // no message is left
        TooComplex, // the message read is over the caps
    };
    // The next message with a mail header, and its prefix naming it in an mbox ("message 2, "; ""
    // otherwise). Its TNEF parts and the parts that may hold an Outlook item are added to `found`
    // when it is given, in the message's order.
    Step Next(GPtr<GMimeMessage>& message, std::string& prefix, std::vector<TnefPart>* found);
    // After the last message: feeds the outline the rest of the file; false when it is over a cap.
    bool FinishWithin();
    // The file stream, which the parts' content reads from; taken after FinishWithin, when the outline
    // no longer reads along.
    GPtr<GMimeStream> TakeStream() { return std::move(m_stream); }

private:
    // Bounds the stream to the mbox's next message and starts the parser on it; false when none is left.
    bool StartNextMessage(bool& quotedFrom);

    bool m_mbox;
    std::int64_t m_start; // past the byte-order mark
    OutlineFeed m_outline; // outlives the stream's reads
    GPtr<GMimeStream> m_stream;
    GPtr<GMimeParser> m_parser;
    std::unique_ptr<GMimeParserOptions, ParserOptionsFree> m_options;
    std::optional<MboxSplitter> m_splitter; // an mbox's; reads the descriptor the stream owns
    bool m_overflow = false;
    bool m_inMemory = false; // the outline was fed the whole e-mail before the parse
    bool m_refused = false; // an e-mail in memory over the caps: it is not parsed
    int m_index = 0; // of the last message read, those without a mail header too
    bool m_done = false;
};
