// The TNEF parts of a MIME message (an .eml file, a message saved by a mail client, or an mbox),
// found and decoded with GMime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A message from a stranger may hold any number of parts nested to any depth; these bound the work
// and memory spent before anything is converted. Real mail stays far below both.
// Each e-mail is held to them on its own, each message of an mbox too.
constexpr std::size_t kMaxMimeParts = 10000; // parts of one e-mail, nested ones included
constexpr int kMaxMimeDepth = 64; // multiparts and attached messages inside each other

// GMime stays out of this header: glib's headers and Qt's keyword macros do not mix.
typedef struct _GMimePart GMimePart;
struct ParsedMail;

struct TnefPart {
    std::string origin; // where the part sat: "section 2.1" (mbox: "message 2, section 1")
    std::string fileName; // the part's file name, empty when it has none
    GMimePart* part = nullptr; // held by the scan's parsed mail; null in an mbox, whose messages are not held
    bool outlookItem = false; // an Outlook item (.msg) rather than a TNEF stream
};

enum class MailScanResult {
    NotMessage, // no e-mail was found in it
    Message, // an e-mail; its TNEF parts (maybe none) are listed
    TooComplex, // an e-mail over the caps on parts, depth or header lines
    CannotOpen,
};

struct MailScan {
    MailScanResult result = MailScanResult::CannotOpen;
    int error = 0; // errno when the file could not be opened or read
    std::vector<TnefPart> parts; // in the order the message holds them
    // The parsed message of an e-mail within the caps, whose parts are decoded when converted; for an
    // mbox, the file its messages are parsed from again, one at a time, when converted.
    std::shared_ptr<const ParsedMail> mail;
};

// Whether the regular file open at `fd` (read from its start; the descriptor stays the caller's) is an
// e-mail, or with `mbox` an mbox of them, and if so its TNEF parts: those typed application/ms-tnef
// or application/vnd.ms-tnef and those named winmail.dat, in attached messages too; and the parts that may
// hold an Outlook item (typed application/vnd.ms-outlook or application/octet-stream, or named *.msg). Every
// part is counted before anything is decoded; no part's content is read here. Without `listParts` the
// parts are only counted, not listed: a conversion of an mbox reads each e-mail again, and a list of the
// parts of every e-mail would grow with the mbox.
MailScan FindTnefParts(int fd, bool mbox, bool listParts = true);

// The decoded stream of a part the scan found; false when it cannot be decoded within its bound.
bool ReadTnefPart(const TnefPart& part, std::vector<std::uint8_t>& bytes);
