// Writes MIME messages for tests with GMime: parts made from bytes, nested the way a test needs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// GMime stays out of this header: glib's headers and Qt's keyword macros do not mix.
typedef struct _GMimeObject GMimeObject;

namespace mime_fixture {

enum class Encoding { SevenBit, Base64, QuotedPrintable };

// One node of a message tree; copies share the GMime object.
class Node {
public:
    explicit Node(GMimeObject* owned); // takes the reference
    GMimeObject* get() const { return m_object.get(); }

private:
    std::shared_ptr<GMimeObject> m_object;
};

// A leaf part holding `bytes`, written in `encoding`, with a file name unless null.
Node Leaf(const std::vector<std::uint8_t>& bytes, const char* type, const char* subtype, Encoding encoding,
    const char* fileName = nullptr);
Node Text(const std::string& text);
// A text part of `subtype` ("plain", "html") in UTF-8.
Node TextOf(const std::string& text, const char* subtype);
// The node with a Content-ID (without angle brackets); inline.
Node WithContentId(const Node& node, const char* contentId);
Node Multipart(const char* subtype, std::initializer_list<Node> parts);
// A message/rfc822 part whose message has `body` as its content.
Node AttachedMessage(const Node& body);

// The whole message (From, To, Subject, Date, MIME headers, then `body`) as it goes on the wire.
std::string Write(const Node& body, const char* subject = "Fixture");

// The headers of a message that a test sets; names and subject in UTF-8, encoded by GMime.
struct Headers {
    std::string fromName = "Alex Sender";
    std::string fromAddress = "alex@example.org";
    std::string to = "Sam Reader <sam@example.org>";
    std::string cc;
    std::string subject = "Fixture";
    std::string date = "Mon, 01 Jan 2024 09:00:00 +0000";
};
std::string Write(const Node& body, const Headers& headers);

// The node alone, its own header fields and content with no message header around it: the MIME entity
// that a clear-signed Outlook item's attachment holds.
std::string WriteEntity(const Node& node);

} // namespace mime_fixture
