// Streaming TNEF writer for the benchmark inputs.
#include "tnefstream.h"

#include "mapitags.h"
#include "tnefattributes.h"

namespace {

using namespace tnef_attributes;
using mapi_tags::kPidTagAttachLongFilename;
using mapi_tags::kPtString8;

// Writes low byte first, as every TNEF integer is little-endian: 0x0020 becomes 20 00.
void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Same order for four bytes: the version 0x00010000 goes out as 00 00 01 00.
void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The zero terminator is counted in the attribute's length and checksum, so "a.txt" gives 6 bytes.
std::vector<std::uint8_t> Text(std::string_view text)
{
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

} // namespace

TnefStreamWriter::~TnefStreamWriter()
{
    // Close sets m_file to null, so a file that was already closed is not closed twice here.
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool TnefStreamWriter::Open(const char* path)
{
    m_file = std::fopen(path, "wb");
    if (m_file == nullptr) {
        return false;
    }
    // The six-byte head is the signature and a two-byte legacy key; attTnefVersion is then written
    // as the stream's first attribute.
    std::vector<std::uint8_t> head;
    AppendU32(head, kSignature);
    AppendU16(head, 0x0001); // legacy key
    Write(head);
    std::vector<std::uint8_t> version;
    AppendU32(version, 0x00010000);
    Attribute(kLevelMessage, kAttTnefVersion, version);
    return !m_failed;
}

bool TnefStreamWriter::Close()
{
    if (m_file == nullptr) {
        return false;
    }
    // Buffered bytes are flushed by fclose, so a failed write can first show up here; clearing
    // m_file keeps the destructor from closing again.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed && !m_failed;
}

void TnefStreamWriter::Write(std::span<const std::uint8_t> bytes)
{
    // A short write sets m_failed, which is never cleared, so Open and Close report it even though
    // later writes still go ahead.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_failed = true;
    }
}

// Level, id, length, data, and the 16-bit sum of the data bytes (MS-OXTNEF 2.1.3.3).
void TnefStreamWriter::Attribute(
    std::uint8_t level, std::uint32_t attributeId, std::span<const std::uint8_t> data)
{
    // The head is 9 bytes: one level byte, then the id and the data length as four bytes each.
    std::vector<std::uint8_t> head { level };
    AppendU32(head, attributeId);
    AppendU32(head, static_cast<std::uint32_t>(data.size()));
    Write(head);
    Write(data);
    // The sum is truncated to 16 bits: 300 bytes of 0xFF add up to 76500, which is written as
    // 76500 - 65536 = 0x2AD4.
    std::uint32_t sum = 0;
    for (std::uint8_t byte : data) {
        sum += byte;
    }
    // The XOR changes bits in both low bytes, so the damaged checksum always differs. The flag is
    // cleared here, so only one attribute is damaged: in make-bench-tnef that is this file's
    // renddata.
    if (m_damageChecksum) {
        sum ^= 0x5A5A;
        m_damageChecksum = false;
    }
    std::vector<std::uint8_t> checksum;
    AppendU16(checksum, static_cast<std::uint16_t>(sum));
    Write(checksum);
}

void TnefStreamWriter::MessageAttribute(std::uint32_t attributeId, std::span<const std::uint8_t> data)
{
    Attribute(kLevelMessage, attributeId, data);
}

void TnefStreamWriter::MessageText(std::uint32_t attributeId, std::string_view text)
{
    Attribute(kLevelMessage, attributeId, Text(text));
}

void TnefStreamWriter::FileAttachment(std::string_view name, std::span<const std::uint8_t> data)
{
    // attAttachRenddata: an attached file, position -1, 32 x 32, no flags.
    std::vector<std::uint8_t> renderData;
    AppendU16(renderData, 0x0001);
    AppendU32(renderData, 0xFFFFFFFF);
    AppendU16(renderData, 0x0020);
    AppendU16(renderData, 0x0020);
    AppendU32(renderData, 0);
    Attribute(kLevelAttachment, kAttAttachRenddata, renderData);
    Attribute(kLevelAttachment, kAttAttachTitle, Text(name));
    Attribute(kLevelAttachment, kAttAttachData, data);

    // attAttachment: one PT_STRING8 property, count 1, length, text padded to 4 (MS-OXTNEF 2.1.3.4).
    const std::vector<std::uint8_t> text = Text(name);
    std::vector<std::uint8_t> props;
    AppendU32(props, 1);
    AppendU16(props, kPtString8);
    AppendU16(props, kPidTagAttachLongFilename);
    AppendU32(props, 1);
    AppendU32(props, static_cast<std::uint32_t>(text.size()));
    props.insert(props.end(), text.begin(), text.end());
    // With a 16-byte head, "a.txt" (6 bytes) is padded from 22 to 24 bytes, while
    // "file-000001.bin" (16 bytes) needs no padding.
    while (props.size() % 4 != 0) {
        props.push_back(0);
    }
    Attribute(kLevelAttachment, kAttAttachment, props);
}
