// Writes Outlook item (.msg) fixtures with libgsf: messages with properties (named ones too),
// recipients, attachments by value, attached messages and OLE objects, for the .msg reader's tests,
// its fuzz seeds and its benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msg_fixture {

using ByteVector = std::vector<std::uint8_t>;
using Guid = std::array<std::uint8_t, 16>;

ByteVector Utf16Le(std::u16string_view text); // with a zero unit

struct Property {
    std::uint16_t type = 0;
    std::uint16_t id = 0; // for a named property: set by the writer
    ByteVector value; // fixed-size types: up to 8 bytes; others: the stream's bytes
    std::vector<ByteVector> values; // multi-valued types
    // Named properties: the set and a number, or a name.
    std::optional<Guid> guid;
    std::uint32_t number = 0;
    std::u16string name;
};

class Properties {
public:
    Properties& String8(std::uint16_t id, std::string_view text); // adds a zero byte
    Properties& Unicode(std::uint16_t id, std::u16string_view text); // UTF-16LE with a zero unit
    Properties& Binary(std::uint16_t id, ByteVector bytes);
    Properties& Long(std::uint16_t id, std::int32_t value);
    Properties& Boolean(std::uint16_t id, bool value);
    Properties& SysTime(std::uint16_t id, std::uint64_t fileTime);
    Properties& MultiUnicode(std::uint16_t id, const std::vector<std::u16string>& texts);
    Properties& Named(const Guid& guid, std::uint32_t number, std::uint16_t type, ByteVector value);
    Properties& NamedByString(
        const Guid& guid, std::u16string_view name, std::uint16_t type, ByteVector value);
    std::vector<Property>& All() { return m_properties; }
    const std::vector<Property>& All() const { return m_properties; }

private:
    std::vector<Property> m_properties;
};

class Message;

// An OLE object's storage: streams by name.
struct OleObject {
    Guid classId {};
    std::vector<std::pair<std::string, ByteVector>> streams;
};

class Attachment {
public:
    Properties& Props() { return m_props; }
    Attachment& Data(ByteVector bytes); // PR_ATTACH_DATA_BIN, method 1
    Message& Embedded(); // an attached message storage, method 5
    Attachment& Object(OleObject object); // an OLE object storage, method 6
    const Properties& Props() const { return m_props; }
    const std::optional<ByteVector>& DataBytes() const { return m_data; }
    const Message* EmbeddedMessage() const { return m_embedded.empty() ? nullptr : &m_embedded.front(); }
    const std::optional<OleObject>& ObjectStorage() const { return m_object; }

private:
    Properties m_props;
    std::optional<ByteVector> m_data;
    std::deque<Message> m_embedded; // at most one
    std::optional<OleObject> m_object;
};

class Message {
public:
    Properties& Props() { return m_props; }
    const Properties& Props() const { return m_props; }
    Properties& AddRecipient(); // the recipient's properties
    Attachment& AddAttachment(); // the reference stays valid while the message lives
    const std::deque<Properties>& Recipients() const { return m_recipients; }
    const std::deque<Attachment>& Attachments() const { return m_attachments; }
    // The whole .msg file, in memory or written to a file (false when it cannot be).
    ByteVector Bytes() const;
    bool WriteTo(const std::string& path) const;

private:
    Properties m_props;
    std::deque<Properties> m_recipients;
    std::deque<Attachment> m_attachments;
};

// A compound file holding only a directory (MS-CFB 2.6), for shapes no writer makes: each entry i > 0
// a storage whose child (nested) or right sibling (wide) is entry i + 1, below the root.
enum class DirectoryShape { Nested, Wide };
ByteVector CompoundWithDirectory(DirectoryShape shape, std::uint32_t entries);

// Damage done to a written file at the level of its compound-file structures.
ByteVector WithStreamSize(ByteVector file, std::u16string_view streamName, std::uint32_t size);
ByteVector WithLoopingDirectoryChain(ByteVector file);
// The first stream of the name (one of regular sectors, named in the first FAT sector) made to loop
// back to its first sector after it.
ByteVector WithLoopingStreamChain(ByteVector file, std::u16string_view streamName);
// Every stream of the name (in whatever storage) made to claim the first one's sectors and size.
ByteVector WithStreamsSharingSectors(ByteVector file, std::u16string_view streamName);

} // namespace msg_fixture
