// The .msg fixture writer: storages and streams as MS-OXMSG lays them out, written by libgsf.
#include "msgwriter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

namespace msg_fixture {

namespace {

// Bit OR-ed into a base property type to mark it multi-valued; IsFixed and WriteProperties clear
// it with & ~kMvFlag to recover the base type, and MultiUnicode sets it on the Unicode type.
constexpr std::uint16_t kMvFlag = 0x1000;
constexpr std::uint16_t kPtI2 = 0x0002;
constexpr std::uint16_t kPtLong = 0x0003;
constexpr std::uint16_t kPtBoolean = 0x000B;
constexpr std::uint16_t kPtObject = 0x000D;
constexpr std::uint16_t kPtUnicode = 0x001F;
constexpr std::uint16_t kPtString8 = 0x001E;
constexpr std::uint16_t kPtSysTime = 0x0040;
constexpr std::uint16_t kPtBinary = 0x0102;
constexpr std::uint32_t kReadWrite = 6; // PROPATTR_READABLE | PROPATTR_WRITABLE

// Appends the low byte first, so 0x1234 becomes the bytes 34 12; AppendU32 and Little use the same
// little-endian order.
void AppendU16(ByteVector& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendU32(ByteVector& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Emits the low size bytes of value, least significant first, and drops any higher ones:
// Little(0x0102, 4) gives 02 01 00 00, while Little(x, 2) keeps only the low 16 bits.
ByteVector Little(std::uint64_t value, int size)
{
    ByteVector out;
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return out;
}

// Builds an unnamed single-valued property. Because guid stays empty, WriteProperties uses the
// given id as it is rather than asking the NameTable.
Property Simple(std::uint16_t type, std::uint16_t id, ByteVector value)
{
    Property property;
    property.type = type;
    property.id = id;
    property.value = std::move(value);
    return property;
}

// Decides whether a value sits inline in the property stream's 8-byte slot instead of in a stream
// of its own. Only the listed base types without the multi-valued bit qualify; a multi-valued one
// of them returns false and goes through the multi-valued branch.
bool IsFixed(std::uint16_t type)
{
    switch (type & ~kMvFlag) {
    case kPtI2:
    case kPtLong:
    case kPtBoolean:
    case 0x0004:
    case 0x0005:
    case 0x0006:
    case 0x0007:
    case 0x000A:
    case 0x0014:
    case kPtSysTime:
        return !(type & kMvFlag);
    default:
        return false;
    }
}

// Turns a failed check into std::runtime_error, which WriteTo catches to return false and which
// Bytes lets propagate.
void Require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// Owns one reference to a libgsf output: the destructor closes it if it is still open, then drops
// the reference. Children are opened in narrower scopes, so each child storage or stream is closed
// before its parent.
class Output {
public:
    explicit Output(GsfOutput* output)
        : m_output(output)
    {
    }
    ~Output()
    {
        if (!gsf_output_is_closed(m_output)) {
            gsf_output_close(m_output);
        }
        g_object_unref(m_output);
    }
    // The cast is meaningful only when the wrapped output is a storage (an outfile), not a plain
    // stream.
    GsfOutfile* Storage() { return GSF_OUTFILE(m_output); }
    GsfOutput* Get() { return m_output; }

private:
    GsfOutput* m_output;
};

void WriteStream(GsfOutfile* parent, const std::string& name, const ByteVector& bytes)
{
    // FALSE asks libgsf for a stream rather than a storage; the stream is closed when stream
    // leaves scope.
    Output stream(gsf_outfile_new_child(parent, name.c_str(), FALSE));
    // An empty vector is never written, so the stream still exists with zero length and no
    // zero-byte write is attempted.
    Require(bytes.empty() || gsf_output_write(stream.Get(), bytes.size(), bytes.data()), "write");
}

// Formats the id and the type as four uppercase hex digits each, so id 0x0037 with type 0x001F
// gives "__substg1.0_0037001F"; the streams of multi-valued values append a suffix to this name.
std::string StreamName(std::uint16_t id, std::uint16_t type)
{
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", unsigned { id }, unsigned { type });
    return name;
}

// The named properties of the whole file, by their index (id - 0x8000).
class NameTable {
public:
    // Requires property.guid to be set. The key joins GUID, number and name, so a property named
    // by number and one named by string never collide. A new key gets 0x8000 plus the count seen
    // so far, so the third distinct key gets 0x8002. A repeated key returns its first id and is
    // not stored again, so m_order[i] always belongs to id 0x8000 + i.
    std::uint16_t IdOf(const Property& property)
    {
        const auto key = std::make_tuple(*property.guid, property.number, property.name);
        const auto [found, added] = m_ids.emplace(key, static_cast<std::uint16_t>(0x8000 + m_order.size()));
        if (added) {
            m_order.push_back(property);
        }
        return found->second;
    }

    // Must run after every message has been written, because IdOf fills the table during writing.
    // Builds three streams: the distinct GUIDs in first-seen order, one 8-byte entry per property
    // in id order, and the names of the string-named properties.
    void Write(GsfOutfile* root) const
    {
        std::vector<Guid> guids;
        ByteVector entries;
        ByteVector strings;
        for (std::size_t index = 0; index < m_order.size(); ++index) {
            const Property& property = m_order[index];
            std::size_t guidIndex = 0;
            // The linear search keeps each GUID once, at the position of its first use, and that
            // position is what the entry records.
            while (guidIndex < guids.size() && guids[guidIndex] != *property.guid) {
                ++guidIndex;
            }
            if (guidIndex == guids.size()) {
                guids.push_back(*property.guid);
            }
            const bool byString = !property.name.empty();
            if (byString) {
                // For a string-named property the entry's first field holds the name's byte offset
                // in the strings stream instead of a number.
                AppendU32(entries, static_cast<std::uint32_t>(strings.size()));
                const ByteVector name = Utf16Le(property.name);
                // The length leaves out the two-byte terminator that Utf16Le adds, and only the
                // name without it is stored: "ab" stores the length 4, then four bytes.
                AppendU32(strings, static_cast<std::uint32_t>(name.size() - 2));
                strings.insert(strings.end(), name.begin(), name.end() - 2);
                // Pads with zeros to a multiple of 4 so the next name's offset stays aligned: a
                // 6-byte name after its 4-byte length takes 10 bytes and is padded to 12.
                while (strings.size() % 4) {
                    strings.push_back(0);
                }
            } else {
                AppendU32(entries, property.number);
            }
            // Packs the GUID position and the string flag: the first distinct GUID gives (0 + 3)
            // << 1 = 6, or 7 when the property is named by string. The next field is the index,
            // which is the id minus 0x8000.
            AppendU16(entries, static_cast<std::uint16_t>((guidIndex + 3) << 1 | (byString ? 1 : 0)));
            AppendU16(entries, static_cast<std::uint16_t>(index));
        }
        ByteVector guidBytes;
        for (const Guid& guid : guids) {
            guidBytes.insert(guidBytes.end(), guid.begin(), guid.end());
        }
        // The storage and its three streams are created once under the root, after the whole
        // message tree, and closed when storage leaves scope.
        Output storage(gsf_outfile_new_child(root, "__nameid_version1.0", TRUE));
        WriteStream(storage.Storage(), StreamName(0x0002, kPtBinary), guidBytes);
        WriteStream(storage.Storage(), StreamName(0x0003, kPtBinary), entries);
        WriteStream(storage.Storage(), StreamName(0x0004, kPtBinary), strings);
    }

private:
    // Maps each key to its assigned id; m_order keeps the first property seen for each key, in id
    // order.
    std::map<std::tuple<Guid, std::uint32_t, std::u16string>, std::uint16_t> m_ids;
    std::vector<Property> m_order;
};

// Chooses the property stream's header: Top for the file's root message, Embedded for an attached
// message, Other for recipients and attachments.
enum class Header { Top, Embedded, Other };

// Writes the property stream: a header, then one 16-byte record per property (tag, flags, then
// either the inline value or the size of the value's stream), then the records for extraObjects.
// Variable-size values go to streams of their own, named from the id, which for a named property
// comes from names.
void WriteProperties(GsfOutfile* storage, const std::vector<Property>& properties, Header header,
    std::uint32_t recipients, std::uint32_t attachments, NameTable& names,
    const std::vector<std::pair<std::uint16_t, std::uint16_t>>& extraObjects = {})
{
    // Every header starts with 8 zero bytes. Top and Embedded add four counts, making 24 bytes,
    // and Top adds 8 more zeros, so a top-level header is 32 bytes and an Other header is 8.
    ByteVector stream(8, 0);
    if (header != Header::Other) {
        AppendU32(stream, recipients);
        AppendU32(stream, attachments);
        AppendU32(stream, recipients);
        AppendU32(stream, attachments);
        if (header == Header::Top) {
            stream.resize(stream.size() + 8, 0);
        }
    }
    for (const Property& property : properties) {
        // Named properties take their id from the shared table, so one name used in several
        // messages or attachments gets the same id everywhere.
        const std::uint16_t id = property.guid ? names.IdOf(property) : property.id;
        // The tag holds the id in the high 16 bits and the type in the low 16: id 0x3001 with type
        // 0x001F gives 0x3001001F.
        AppendU32(stream, std::uint32_t { id } << 16 | property.type);
        AppendU32(stream, kReadWrite);
        if (IsFixed(property.type)) {
            // The copy is padded or cut to exactly 8 bytes, so a 2-byte Boolean fills an 8-byte
            // slot and a longer value loses its excess.
            ByteVector value = property.value;
            value.resize(8, 0);
            stream.insert(stream.end(), value.begin(), value.end());
            continue;
        }
        if (property.type & kMvFlag) {
            const std::uint16_t base = property.type & ~kMvFlag;
            ByteVector lengths;
            // Each value gets a stream named as the property's stream plus "-" and its index in 8
            // hex digits, so the second value ends in -00000001. The lengths stream holds 4 bytes
            // per value, or 8 for binary, and its size goes into the record: two Unicode texts
            // give 8.
            for (std::size_t i = 0; i < property.values.size(); ++i) {
                AppendU32(lengths, static_cast<std::uint32_t>(property.values[i].size()));
                if (base == kPtBinary) {
                    AppendU32(lengths, 0);
                }
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, "-%08X", static_cast<unsigned>(i));
                WriteStream(storage, StreamName(id, property.type) + suffix, property.values[i]);
            }
            WriteStream(storage, StreamName(id, property.type), lengths);
            AppendU32(stream, static_cast<std::uint32_t>(lengths.size()));
            AppendU32(stream, 0);
            continue;
        }
        WriteStream(storage, StreamName(id, property.type), property.value);
        AppendU32(stream, static_cast<std::uint32_t>(property.value.size()));
        AppendU32(stream, 0);
    }
    // These records describe object storages that the caller created. They have no value stream,
    // and their size field is all ones rather than a byte count.
    for (const auto& [id, type] : extraObjects) {
        AppendU32(stream, std::uint32_t { id } << 16 | type);
        AppendU32(stream, kReadWrite);
        AppendU32(stream, 0xFFFFFFFF);
        AppendU32(stream, 0);
    }
    // Written last, after every value stream of this storage has been created.
    WriteStream(storage, "__properties_version1.0", stream);
}

void WriteMessage(GsfOutfile* storage, const Message& message, Header header, NameTable& names);

// Collects the attachment's own properties and adds the data as binary property 0x3701 when
// present. It then sets method property 0x3705: 1 by default, 5 for an attached message, 6 for an
// OLE object. Each child storage is opened and closed inside its block, before the property stream
// is written.
void WriteAttachment(GsfOutfile* storage, const Attachment& attachment, NameTable& names)
{
    std::vector<Property> properties = attachment.Props().All();
    std::vector<std::pair<std::uint16_t, std::uint16_t>> objects;
    std::int32_t method = 1;
    if (const auto& data = attachment.DataBytes()) {
        properties.push_back(Simple(kPtBinary, 0x3701, *data));
    }
    if (const Message* embedded = attachment.EmbeddedMessage()) {
        method = 5;
        objects.emplace_back(0x3701, kPtObject);
        // The attached message goes into a child storage named as an object property. Its property
        // stream uses the Embedded header, and it shares the file's NameTable.
        Output object(gsf_outfile_new_child(storage, StreamName(0x3701, kPtObject).c_str(), TRUE));
        WriteMessage(object.Storage(), *embedded, Header::Embedded, names);
    }
    if (const auto& ole = attachment.ObjectStorage()) {
        method = 6;
        objects.emplace_back(0x3701, kPtObject);
        Output object(gsf_outfile_new_child(storage, StreamName(0x3701, kPtObject).c_str(), TRUE));
        // Sets the class id on the child storage before any of its streams are written; each named
        // stream is then copied unchanged.
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(object.Get()), ole->classId.data());
        for (const auto& [name, bytes] : ole->streams) {
            WriteStream(object.Storage(), name, bytes);
        }
    }
    // Appended after the data property, so the method record comes last among the ordinary
    // properties.
    properties.push_back(Simple(kPtLong, 0x3705, Little(static_cast<std::uint32_t>(method), 4)));
    WriteProperties(storage, properties, Header::Other, 0, 0, names, objects);
}

// Writes the message's own property stream with the recipient and attachment counts. Then it
// writes one child storage per recipient and per attachment, numbered from 0 in 8 hex digits, so
// the first recipient is __recip_version1.0_#00000000. Each child is closed at the end of its loop
// pass.
void WriteMessage(GsfOutfile* storage, const Message& message, Header header, NameTable& names)
{
    WriteProperties(storage, message.Props().All(), header,
        static_cast<std::uint32_t>(message.Recipients().size()),
        static_cast<std::uint32_t>(message.Attachments().size()), names);
    // Recipients and attachments are numbered independently, each from zero.
    std::uint32_t number = 0;
    for (const Properties& recipient : message.Recipients()) {
        char name[32];
        std::snprintf(name, sizeof name, "__recip_version1.0_#%08X", number++);
        Output child(gsf_outfile_new_child(storage, name, TRUE));
        WriteProperties(child.Storage(), recipient.All(), Header::Other, 0, 0, names);
    }
    number = 0;
    for (const Attachment& attachment : message.Attachments()) {
        char name[32];
        std::snprintf(name, sizeof name, "__attach_version1.0_#%08X", number++);
        Output child(gsf_outfile_new_child(storage, name, TRUE));
        WriteAttachment(child.Storage(), attachment, names);
    }
}

// Offsets of the compound-file header (MS-CFB 2.2) that the damage helpers patch.
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kFirstDirectorySector = 0x30;
constexpr std::size_t kFirstFatSector = 0x4C;
// Directory entries are 128 bytes, four to a 512-byte sector. The helpers read the name length
// byte at 0x40, which counts bytes including the terminator, and the stream size at 0x78.
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kEntryNameLength = 0x40;
constexpr std::size_t kEntryStreamSize = 0x78;

// Reads a little-endian 32-bit value. The top byte is widened before its shift so that byte values
// of 0x80 or more do not overflow int. Throws when fewer than 4 bytes remain at offset.
std::uint32_t ReadU32At(const ByteVector& file, std::size_t offset)
{
    Require(offset + 4 <= file.size(), "offset");
    return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16
        | std::uint32_t { file[offset + 3] } << 24;
}

// Has the same bounds check as ReadU32At, so a patch outside the file throws instead of writing
// past the end.
void WriteU32At(ByteVector& file, std::size_t offset, std::uint32_t value)
{
    Require(offset + 4 <= file.size(), "offset");
    for (int i = 0; i < 4; ++i) {
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

// Each char16_t unit becomes two bytes, low byte first, and a zero unit is appended: u"A" gives 41
// 00 00 00. Surrogate pairs pass through unit by unit. NameTable::Write and the damage helpers
// depend on the trailing zero unit.
ByteVector Utf16Le(std::u16string_view text)
{
    ByteVector out;
    for (const char16_t unit : text) {
        AppendU16(out, static_cast<std::uint16_t>(unit));
    }
    AppendU16(out, 0);
    return out;
}

// Stores the text's bytes unchanged, plus one zero byte, as the property's stream.
Properties& Properties::String8(std::uint16_t id, std::string_view text)
{
    ByteVector bytes(text.begin(), text.end());
    bytes.push_back(0);
    m_properties.push_back(Simple(kPtString8, id, std::move(bytes)));
    return *this;
}

Properties& Properties::Unicode(std::uint16_t id, std::u16string_view text)
{
    m_properties.push_back(Simple(kPtUnicode, id, Utf16Le(text)));
    return *this;
}

Properties& Properties::Binary(std::uint16_t id, ByteVector bytes)
{
    m_properties.push_back(Simple(kPtBinary, id, std::move(bytes)));
    return *this;
}

// The cast keeps the two's-complement bits, so -1 is stored as FF FF FF FF.
Properties& Properties::Long(std::uint16_t id, std::int32_t value)
{
    m_properties.push_back(Simple(kPtLong, id, Little(static_cast<std::uint32_t>(value), 4)));
    return *this;
}

Properties& Properties::Boolean(std::uint16_t id, bool value)
{
    // Stored as 2 bytes, 01 00 or 00 00, which WriteProperties pads to 8.
    m_properties.push_back(Simple(kPtBoolean, id, Little(value ? 1 : 0, 2)));
    return *this;
}

Properties& Properties::SysTime(std::uint16_t id, std::uint64_t fileTime)
{
    m_properties.push_back(Simple(kPtSysTime, id, Little(fileTime, 8)));
    return *this;
}

// Leaves value empty and puts each text, with its zero unit, into values; WriteProperties gives
// each text a stream of its own.
Properties& Properties::MultiUnicode(std::uint16_t id, const std::vector<std::u16string>& texts)
{
    Property property = Simple(static_cast<std::uint16_t>(kPtUnicode | kMvFlag), id, {});
    for (const std::u16string& text : texts) {
        property.values.push_back(Utf16Le(text));
    }
    m_properties.push_back(std::move(property));
    return *this;
}

// The id stays 0 here; the NameTable assigns the real one when the message is written. The empty
// name marks the property as named by number.
Properties& Properties::Named(const Guid& guid, std::uint32_t number, std::uint16_t type, ByteVector value)
{
    Property property = Simple(type, 0, std::move(value));
    property.guid = guid;
    property.number = number;
    m_properties.push_back(std::move(property));
    return *this;
}

// number stays 0, and the non-empty name marks the property as named by string. An empty name
// would make it be written as named by number 0.
Properties& Properties::NamedByString(
    const Guid& guid, std::u16string_view name, std::uint16_t type, ByteVector value)
{
    Property property = Simple(type, 0, std::move(value));
    property.guid = guid;
    property.name = name;
    m_properties.push_back(std::move(property));
    return *this;
}

Attachment& Attachment::Data(ByteVector bytes)
{
    m_data = std::move(bytes);
    return *this;
}

// Creates the attached message on the first call and returns the same one on later calls; the
// deque keeps that reference valid.
Message& Attachment::Embedded()
{
    if (m_embedded.empty()) {
        m_embedded.emplace_back();
    }
    return m_embedded.front();
}

Attachment& Attachment::Object(OleObject object)
{
    m_object = std::move(object);
    return *this;
}

// emplace_back on a deque leaves references to earlier recipients valid, so callers may keep the
// returned reference while they add more.
Properties& Message::AddRecipient()
{
    return m_recipients.emplace_back();
}

Attachment& Message::AddAttachment()
{
    return m_attachments.emplace_back();
}

// gsf_init runs on every call. The inner block makes root's destructor close the compound file,
// flushing it into memory, before the bytes are copied. The NameTable is written after the message
// tree because writing the tree assigns the ids. A failed Require propagates as
// std::runtime_error.
ByteVector Message::Bytes() const
{
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    ByteVector bytes;
    {
        Output root(GSF_OUTPUT(gsf_outfile_msole_new(memory)));
        NameTable names;
        WriteMessage(root.Storage(), *this, Header::Top, names);
        names.Write(root.Storage());
    }
    // The buffer belongs to the memory output, so it is copied before the reference is dropped.
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    bytes.assign(data, data + gsf_output_size(memory));
    g_object_unref(memory);
    return bytes;
}

bool Message::WriteTo(const std::string& path) const
{
    gsf_init();
    // Returns false at once when the file cannot be opened for writing.
    GsfOutput* file = gsf_output_stdio_new(path.c_str(), nullptr);
    if (!file) {
        return false;
    }
    bool written = true;
    try {
        Output root(GSF_OUTPUT(gsf_outfile_msole_new(file)));
        NameTable names;
        WriteMessage(root.Storage(), *this, Header::Top, names);
        names.Write(root.Storage());
        // Closing the root here lets its result count. On an exception, root's destructor closes
        // it instead and written is false.
        written = gsf_output_close(root.Get());
    } catch (const std::runtime_error&) {
        written = false;
    }
    // The stdio output is closed here unless the root already closed it, and a failure to close
    // also makes the result false.
    written = (gsf_output_is_closed(file) || gsf_output_close(file)) && written;
    g_object_unref(file);
    return written;
}

// Lays out a compound file with 512-byte sectors by hand: the header, then the FAT sectors, then
// the directory sectors, with no data sectors. Throws when the FAT would need more than the
// header's 109 slots.
ByteVector CompoundWithDirectory(DirectoryShape shape, std::uint32_t entries)
{
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    // Four entries per sector, rounded up: 5 entries need 2 sectors.
    const std::uint32_t directorySectors = (entries + 3) / 4;
    std::uint32_t fatSectors = 1;
    // Finds the smallest FAT that has an entry for itself and for every directory sector, at 128
    // entries per FAT sector. For 1000 entries there are 250 directory sectors: 1 FAT sector gives
    // 128 < 251, 2 give 256 ≥ 252, so fatSectors is 2.
    while (fatSectors * 128 < fatSectors + directorySectors) {
        ++fatSectors;
    }
    Require(fatSectors <= 109, "too many entries for the header's FAT list");
    // One header sector plus the FAT and directory sectors, which is 512 * (1 + 2 + 250) bytes in
    // the example above.
    ByteVector file(kSectorSize * (1 + fatSectors + directorySectors), 0);
    const std::uint8_t signature[] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(file.data(), signature, sizeof signature);
    file[0x18] = 0x3E; // minor version
    file[0x1A] = 3; // major version: 512-byte sectors
    file[0x1C] = 0xFE;
    file[0x1D] = 0xFF;
    file[0x1E] = 9;
    file[0x20] = 6;
    WriteU32At(file, 0x2C, fatSectors);
    WriteU32At(file, 0x30, fatSectors); // the directory follows the FAT
    WriteU32At(file, 0x38, 4096);
    WriteU32At(file, 0x3C, 0xFFFFFFFE);
    WriteU32At(file, 0x44, 0xFFFFFFFE);
    // In the header's FAT list, the first fatSectors slots name sectors 0, 1, and so on; the
    // remaining slots hold kNone.
    for (std::uint32_t i = 0; i < 109; ++i) {
        WriteU32At(file, 0x4C + 4 * i, i < fatSectors ? i : kNone);
    }
    // The entry for sector s lies in FAT sector s / 128 at slot s % 128, one file sector past the
    // header: s = 130 writes at 512 * 2 + 8.
    const auto fatEntry = [&](std::uint32_t sector, std::uint32_t value) {
        WriteU32At(file, kSectorSize * (1 + sector / 128) + 4 * (sector % 128), value);
    };
    // FAT sectors get their own marker, each directory sector points to the next one, and the last
    // directory sector ends the chain.
    for (std::uint32_t sector = 0; sector < fatSectors + directorySectors; ++sector) {
        fatEntry(sector,
            sector < fatSectors                              ? 0xFFFFFFFD
                : sector + 1 < fatSectors + directorySectors ? sector + 1
                                                             : 0xFFFFFFFE);
    }
    // The remaining entries of the last FAT sector are set to kNone.
    for (std::uint32_t sector = fatSectors + directorySectors; sector < fatSectors * 128; ++sector) {
        fatEntry(sector, kNone);
    }
    // Every slot of the directory sectors, used or not, gets kNone in its three link fields. Only
    // the first entries slots get a name and a type.
    for (std::uint32_t i = 0; i < directorySectors * 4; ++i) {
        const std::size_t offset = kSectorSize * (1 + fatSectors) + kEntrySize * i;
        for (const std::size_t link : { std::size_t { 0x44 }, std::size_t { 0x48 }, std::size_t { 0x4C } }) {
            WriteU32At(file, offset + link, kNone);
        }
        if (i >= entries) {
            continue;
        }
        // The root is named "Root Entry" and every other entry "s". The length byte counts the
        // terminator, so "s" stores 4.
        const ByteVector name = Utf16Le(i == 0 ? u"Root Entry" : u"s");
        std::memcpy(&file[offset], name.data(), name.size());
        file[offset + kEntryNameLength] = static_cast<std::uint8_t>(name.size());
        // Type 5 for the root and 1 for the others, which the header describes as storages.
        file[offset + 0x42] = i == 0 ? 5 : 1;
        file[offset + 0x43] = 1; // black
        const std::uint32_t next = i + 1 < entries ? i + 1 : kNone;
        // The root always points at entry 1 through the link at 0x4C. Later entries use 0x4C for
        // Nested and 0x48 for Wide, giving the child or right-sibling shape the header names, and
        // the last entry gets kNone.
        if (i == 0 || shape == DirectoryShape::Nested) {
            WriteU32At(file, offset + 0x4C, next);
        } else {
            WriteU32At(file, offset + 0x48, next);
        }
        WriteU32At(file, offset + 0x74, 0xFFFFFFFE); // no stream
    }
    return file;
}

// Scans every 128-byte slot after the header sector. It patches the stream size of the first slot
// whose name, terminator included, and name length byte both match, and throws when none does. The
// new size can then disagree with the stream's sectors.
ByteVector WithStreamSize(ByteVector file, std::u16string_view streamName, std::uint32_t size)
{
    ByteVector name = Utf16Le(streamName);
    for (std::size_t offset = kSectorSize; offset + kEntrySize <= file.size(); offset += kEntrySize) {
        if (std::memcmp(&file[offset], name.data(), name.size()) == 0
            && file[offset + kEntryNameLength] == name.size()) {
            WriteU32At(file, offset + kEntryStreamSize, size);
            return file;
        }
    }
    throw std::runtime_error("no such stream");
}

// The first matching slot supplies its start sector and size, and every later matching slot is
// overwritten with both, so the streams share sectors. Throws if no slot matches.
ByteVector WithStreamsSharingSectors(ByteVector file, std::u16string_view streamName)
{
    constexpr std::size_t kEntryStart = 0x74;
    const ByteVector name = Utf16Le(streamName);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> first;
    for (std::size_t offset = kSectorSize; offset + kEntrySize <= file.size(); offset += kEntrySize) {
        if (std::memcmp(&file[offset], name.data(), name.size()) != 0
            || file[offset + kEntryNameLength] != name.size()) {
            continue;
        }
        if (!first) {
            first.emplace(ReadU32At(file, offset + kEntryStart), ReadU32At(file, offset + kEntryStreamSize));
        } else {
            WriteU32At(file, offset + kEntryStart, first->first);
            WriteU32At(file, offset + kEntryStreamSize, first->second);
        }
    }
    Require(first.has_value(), "no such stream");
    return file;
}

// Reads the first directory sector and the first FAT sector from the header, then makes the
// directory sector's FAT entry name itself, so the directory chain never ends. With the FAT at
// sector 0 and the directory at 1, the value 1 is written at file offset 512 + 4. Only the first
// FAT sector is addressed, so the directory sector must be below 128.
ByteVector WithLoopingDirectoryChain(ByteVector file)
{
    const std::uint32_t directory = ReadU32At(file, kFirstDirectorySector);
    const std::uint32_t fat = ReadU32At(file, kFirstFatSector);
    WriteU32At(file, kSectorSize * (fat + 1) + 4 * directory, directory);
    return file;
}

// Works on the first matching slot only. The start sector and its successor must both have entries
// in the first FAT sector, so both must be below 128. Requiring the successor to be below 128 also
// excludes an end-of-chain value, so the stream spans at least two sectors. The successor's entry
// is then pointed back at the start: start 5 with FAT[5] = 6 gets FAT[6] = 5.
ByteVector WithLoopingStreamChain(ByteVector file, std::u16string_view streamName)
{
    constexpr std::size_t kEntryStart = 0x74;
    const ByteVector name = Utf16Le(streamName);
    for (std::size_t offset = kSectorSize; offset + kEntrySize <= file.size(); offset += kEntrySize) {
        if (std::memcmp(&file[offset], name.data(), name.size()) == 0
            && file[offset + kEntryNameLength] == name.size()) {
            const std::uint32_t start = ReadU32At(file, offset + kEntryStart);
            Require(start < kSectorSize / 4, "a stream beyond the first FAT sector");
            const std::uint32_t fat = ReadU32At(file, kFirstFatSector);
            const std::uint32_t second = ReadU32At(file, kSectorSize * (fat + 1) + 4 * start);
            Require(second < kSectorSize / 4, "a stream of one sector");
            WriteU32At(file, kSectorSize * (fat + 1) + 4 * second, start);
            return file;
        }
    }
    throw std::runtime_error("no such stream");
}

} // namespace msg_fixture
