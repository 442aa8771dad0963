// Where each message of an mbox begins and ends: its "From " separator lines, found by a pass of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One message of an mbox: the bytes after its "From " line up to the next one, less an empty line
// just before it (or the end of the file).
struct MboxMessage {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool quotedFrom = false; // it holds a line ">From " (">>From ", ...) to be read one '>' shorter
};

// Every line that begins "From " separates messages, whatever follows it (a date or not), and an empty
// line before it belongs to the separator, not to the message it ends: the mbox as writers quote it
// (">From " in a message) and as mail programs read it. Bytes before the first separator are passed
// over.
class MboxSplitter {
public:
    // Reads the file open at `fd` (the caller's; read with pread only) from `start`.
    MboxSplitter(int fd, std::int64_t start);

    // The next message in the file's order; false when no message is left or the file cannot be read.
    bool Next(MboxMessage& message);

private:
    // Reads the next line; false at the end of the file.
    bool ReadLine();
    void TakeLine(std::int64_t lineStart, std::size_t length);

    int m_fd;
    std::int64_t m_offset; // of the next byte to read from the file
    std::vector<char> m_block;
    std::size_t m_blockAt = 0;
    std::size_t m_blockLength = 0;
    bool m_end = false;

    std::string m_lineHead; // the first bytes of the line read: enough to tell a separator or a quote
    bool m_afterEmpty = false; // the line before the one read was empty
    std::int64_t m_emptyStart = 0; // where that empty line began
    bool m_open = false; // a message has begun and not ended
    MboxMessage m_current;
    bool m_ready = false; // m_finished holds a message not yet handed out
    MboxMessage m_finished;
};

// Whether `line` (without its line feed) is a quoted "From " line of an mbox: '>' one or more times,
// then "From ".
bool IsQuotedFromLine(const char* line, std::size_t length);
