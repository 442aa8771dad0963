// The messages of an e-mail file as GMime parsed them, shared by the scan and the conversion of
// mail/ only (GMime stays out of the headers that the application includes).
#pragma once

#include <gmime/gmime.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// The parser keeps each part's content as a window on the file, so a part's bytes are read and
// decoded only when it is converted.
struct ParsedMail {
    GPtr<GMimeStream> stream;
    std::vector<GPtr<GMimeMessage>> messages; // the e-mail's message; none for an mbox
    std::vector<std::string> prefixes; // one for each of `messages`
    // The messages of an mbox are not held: each is parsed again from the file of `stream` when it is
    // converted, and let go before the next, so an mbox of any number of e-mails takes the memory of
    // one.
    bool mbox = false;
};

// Initialises GMime once for the process, before the first parse.
void InitGMime();

// Decodes the part's content (base64, quoted-printable, uuencode or as is). No decoder makes more
// bytes than it reads; a result that would is refused rather than trusted.
bool DecodeContent(GMimePart* part, std::vector<std::uint8_t>& out);

// Whether the part is a TNEF stream: typed application/ms-tnef or application/vnd.ms-tnef, or named
// winmail.dat.
bool IsTnefPart(GMimePart* part);

// A part that may hold an Outlook item: typed application/vnd.ms-outlook or application/octet-stream,
// or named *.msg; its content tells (StartsAsCompoundFile).
bool MayBeOutlookItem(GMimePart* part);

// "section 2.1" for the first part inside the second, as files and scans name the part.
std::string PartLabel(const std::string& prefix, const std::string& origin);
// The origin of child `index` of the part at `origin` ("" for the message's own content).
std::string ChildOrigin(const std::string& origin, int index);
