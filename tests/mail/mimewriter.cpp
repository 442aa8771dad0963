// The MIME fixture writer: GMime builds and serializes the tree.
#include "mimewriter.h"

#include <gmime/gmime.h>

#include <mutex>

namespace mime_fixture {

namespace {

// g_mime_init runs once per process even if fixtures are built on several threads; every builder
// that makes a new GMime object calls this first, directly or through Leaf.
void InitGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A deleter that lets unique_ptr drop one GObject reference for any GMime or glib object type.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Builds a message with fixed From and To and the given subject around body; the caller owns the
// returned reference.
GMimeMessage* NewMessage(const Node& body, const char* subject)
{
    GMimeMessage* message = g_mime_message_new(TRUE);
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, "Alex Sender", "alex@example.org");
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, "Sam Reader", "sam@example.org");
    g_mime_message_set_subject(message, subject, nullptr);
    g_mime_message_set_mime_part(message, body.get());
    return message;
}

} // namespace

// Adopts the caller's reference without adding one, and the last copy of the Node drops it with
// g_object_unref.
Node::Node(GMimeObject* owned)
    : m_object(owned, [](GMimeObject* object) { g_object_unref(object); })
{
}

Node Leaf(const std::vector<std::uint8_t>& bytes, const char* type, const char* subtype, Encoding encoding,
    const char* fileName)
{
    InitGMime();
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    // The two smart pointers drop only this function's references to the stream and the wrapper
    // when it returns.
    std::unique_ptr<GMimeStream, Unref> stream(
        g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // DEFAULT marks the stored bytes as not yet encoded, so the encoding set below applies when
    // the part is written.
    std::unique_ptr<GMimeDataWrapper, Unref> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    // Any value other than Base64 or QuotedPrintable is written as 7bit.
    g_mime_part_set_content_encoding(part,
        encoding == Encoding::Base64                ? GMIME_CONTENT_ENCODING_BASE64
            : encoding == Encoding::QuotedPrintable ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE
                                                    : GMIME_CONTENT_ENCODING_7BIT);
    if (fileName != nullptr) {
        g_mime_part_set_filename(part, fileName);
    }
    return Node(GMIME_OBJECT(part));
}

// Plain text in 7bit with no charset parameter, unlike TextOf.
Node Text(const std::string& text)
{
    return Leaf(std::vector<std::uint8_t>(text.begin(), text.end()), "text", "plain", Encoding::SevenBit);
}

Node TextOf(const std::string& text, const char* subtype)
{
    Node node = Leaf(
        std::vector<std::uint8_t>(text.begin(), text.end()), "text", subtype, Encoding::QuotedPrintable);
    // The charset goes on the part's Content-Type once the part exists.
    g_mime_object_set_content_type_parameter(node.get(), "charset", "utf-8");
    return node;
}

// This changes the shared GMime object, so the node passed in and every copy of it gain the
// Content-ID and the inline disposition; the returned node is just one more copy.
Node WithContentId(const Node& node, const char* contentId)
{
    g_mime_object_set_content_id(node.get(), contentId);
    g_mime_object_set_disposition(node.get(), "inline");
    return node;
}

Node Multipart(const char* subtype, std::initializer_list<Node> parts)
{
    InitGMime();
    // Parts are added in the order of the list, which is the order in which they are written.
    GMimeMultipart* multipart = g_mime_multipart_new_with_subtype(subtype);
    for (const Node& part : parts) {
        g_mime_multipart_add(multipart, part.get());
    }
    return Node(GMIME_OBJECT(multipart));
}

Node AttachedMessage(const Node& body)
{
    InitGMime();
    std::unique_ptr<GMimeMessage, Unref> message(NewMessage(body, "Forwarded"));
    // Wraps a message whose subject is "Forwarded" in a message/rfc822 part.
    GMimeMessagePart* part = g_mime_message_part_new_with_message("rfc822", message.get());
    return Node(GMIME_OBJECT(part));
}

std::string Write(const Node& body, const char* subject)
{
    InitGMime();
    std::unique_ptr<GMimeMessage, Unref> message(NewMessage(body, subject));
    std::unique_ptr<GMimeStream, Unref> stream(g_mime_stream_mem_new());
    // With nullptr format options, GMime writes with its defaults.
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, stream.get());
    // The byte array belongs to the memory stream, so its bytes are copied into the string before
    // the stream is released.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

} // namespace mime_fixture

namespace mime_fixture {

std::string Write(const Node& body, const Headers& headers)
{
    InitGMime();
    // Unlike NewMessage, every header here comes from headers.
    std::unique_ptr<GMimeMessage, Unref> message(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(
        message.get(), GMIME_ADDRESS_TYPE_FROM, headers.fromName.c_str(), headers.fromAddress.c_str());
    // To and Cc are parsed as address lists, and an empty field is left out entirely.
    for (const auto& [type, text] : { std::pair { GMIME_ADDRESS_TYPE_TO, &headers.to },
             std::pair { GMIME_ADDRESS_TYPE_CC, &headers.cc } }) {
        if (!text->empty()) {
            std::unique_ptr<InternetAddressList, Unref> list(
                internet_address_list_parse(nullptr, text->c_str()));
            internet_address_list_append(g_mime_message_get_addresses(message.get(), type), list.get());
        }
    }
    // With "utf-8" as the charset, GMime encodes a non-ASCII subject when it writes the message.
    g_mime_message_set_subject(message.get(), headers.subject.c_str(), "utf-8");
    // Date is set as a raw header field, so its string reaches the output as given.
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "Date", headers.date.c_str(), nullptr);
    g_mime_message_set_mime_part(message.get(), body.get());
    std::unique_ptr<GMimeStream, Unref> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

} // namespace mime_fixture

namespace mime_fixture {

std::string WriteEntity(const Node& node)
{
    InitGMime();
    std::unique_ptr<GMimeStream, Unref> stream(g_mime_stream_mem_new());
    // Writes the node's own header fields and content, with no message around them.
    g_mime_object_write_to_stream(node.get(), nullptr, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

} // namespace mime_fixture
