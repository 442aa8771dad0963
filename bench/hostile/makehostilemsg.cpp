// Writes the crafted Outlook items (.msg) of the hostile-input benchmark: each small on disk and
// costly to a reader that looks streams up one by one, copies names per property, allocates per value
// without a budget, or copies each nested item while its carrier's copy is held.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include "msgwriter.h"

using msg_fixture::ByteVector;

namespace {

void AppendU32(ByteVector& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A property stream entry (MS-OXMSG 2.4.2.1): tag, flags, eight bytes of value.
void AppendEntry(ByteVector& stream, std::uint32_t tag, std::uint32_t value = 0)
{
    AppendU32(stream, tag);
    AppendU32(stream, 6);
    AppendU32(stream, value);
    AppendU32(stream, 0);
}

// The header of a top-level message's property stream (MS-OXMSG 2.4.1.1).
ByteVector TopHeader()
{
    return ByteVector(32, 0);
}

class Writer {
public:
    explicit Writer(const char* path)
    {
        gsf_init();
        m_output = gsf_output_stdio_new(path, nullptr);
        m_root = m_output ? gsf_outfile_msole_new(m_output) : nullptr;
    }
    ~Writer()
    {
        if (m_root) {
            g_object_unref(m_root);
        }
        if (m_output) {
            g_object_unref(m_output);
        }
    }
    GsfOutfile* Root() { return m_root; }
    bool Close() { return m_root && gsf_output_close(GSF_OUTPUT(m_root)) && m_ok; }

    void Stream(GsfOutfile* storage, const std::string& name, const ByteVector& bytes)
    {
        GsfOutput* child = gsf_outfile_new_child(storage, name.c_str(), FALSE);
        m_ok = m_ok && child && (bytes.empty() || gsf_output_write(child, bytes.size(), bytes.data()))
            && gsf_output_close(child);
        if (child) {
            g_object_unref(child);
        }
    }
    GsfOutfile* Storage(GsfOutfile* parent, const char* name)
    {
        return GSF_OUTFILE(gsf_outfile_new_child(parent, name, TRUE));
    }

private:
    GsfOutput* m_output = nullptr;
    GsfOutfile* m_root = nullptr;
    bool m_ok = true;
};

std::string Hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// One PT_MV_UNICODE property named `entries` times, its length stream declaring 11,000 values, each
// an empty value stream of its own: 11,000 children in the root.
bool MvNames(const char* path, std::size_t entries)
{
    constexpr std::uint32_t kTag = 0x3A54101F;
    constexpr std::uint32_t kValues = 11000;
    Writer writer(path);
    if (!writer.Root()) {
        return false;
    }
    ByteVector properties = TopHeader();
    properties.reserve(properties.size() + entries * 16);
    for (std::size_t i = 0; i < entries; ++i) {
        AppendEntry(properties, kTag);
    }
    writer.Stream(writer.Root(), "__properties_version1.0", properties);
    const std::string base = "__substg1.0_" + Hex8(kTag);
    writer.Stream(writer.Root(), base, ByteVector(kValues * 4, 0));
    for (std::uint32_t i = 0; i < kValues; ++i) {
        writer.Stream(writer.Root(), base + "-" + Hex8(i), {});
    }
    return writer.Close();
}

// One named property of a 4 MiB string name, mapped to `ids` ids that `ids` PT_LONG entries use.
bool LongName(const char* path, std::uint32_t ids)
{
    Writer writer(path);
    if (!writer.Root()) {
        return false;
    }
    ByteVector properties = TopHeader();
    for (std::uint32_t i = 0; i < ids; ++i) {
        AppendEntry(properties, (0x8000 + i) << 16 | 0x0003, i);
    }
    writer.Stream(writer.Root(), "__properties_version1.0", properties);
    GsfOutfile* names = writer.Storage(writer.Root(), "__nameid_version1.0");
    const std::uint32_t length = 4u << 20;
    ByteVector strings;
    AppendU32(strings, length);
    strings.resize(strings.size() + length, 'n');
    ByteVector nameEntries;
    for (std::uint32_t i = 0; i < ids; ++i) {
        AppendU32(nameEntries, 0); // the string's offset
        AppendU32(nameEntries, i << 16 | 1 << 1 | 1); // index, PS_MAPI, by string
    }
    writer.Stream(names, "__substg1.0_00020102", {});
    writer.Stream(names, "__substg1.0_00030102", nameEntries);
    writer.Stream(names, "__substg1.0_00040102", strings);
    gsf_output_close(GSF_OUTPUT(names));
    g_object_unref(names);
    return writer.Close();
}

// One PT_MV_I2 property of `count` values.
bool MvI2(const char* path, std::size_t count)
{
    constexpr std::uint32_t kTag = 0x3A541002;
    Writer writer(path);
    if (!writer.Root()) {
        return false;
    }
    ByteVector properties = TopHeader();
    AppendEntry(properties, kTag);
    writer.Stream(writer.Root(), "__properties_version1.0", properties);
    writer.Stream(writer.Root(), "__substg1.0_" + Hex8(kTag), ByteVector(count * 2, 0x11));
    return writer.Close();
}

// `count` entries of fixed-size types (PT_I2 most), cycling through every id.
bool FixedProps(const char* path, std::size_t count)
{
    constexpr std::uint16_t kTypes[]
        = { 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x000A, 0x000B, 0x0014, 0x0040 };
    Writer writer(path);
    if (!writer.Root()) {
        return false;
    }
    ByteVector properties = TopHeader();
    properties.reserve(properties.size() + count * 16);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = 0x1000 + i % 0x7000;
        const std::uint16_t type = kTypes[(i / 0x7000) % (sizeof kTypes / sizeof kTypes[0])];
        AppendEntry(properties, id << 16 | type, static_cast<std::uint32_t>(i));
    }
    writer.Stream(writer.Root(), "__properties_version1.0", properties);
    return writer.Close();
}

// An item `levels` deep: each level's only attachment is the next level as a .msg file, the innermost
// holds one file of `payload` bytes.
bool NestedItems(const char* path, int levels, std::size_t payload)
{
    msg_fixture::Message inner;
    inner.Props().String8(0x001A, "IPM.Note").String8(0x0037, "inner");
    inner.AddAttachment().Data(ByteVector(payload, 0x5A)).Props().String8(0x3707, "payload.bin");
    ByteVector bytes = inner.Bytes();
    for (int level = 1; level < levels; ++level) {
        msg_fixture::Message outer;
        outer.Props().String8(0x001A, "IPM.Note").String8(0x0037, "level");
        outer.AddAttachment().Data(std::move(bytes)).Props().String8(0x3707, "nested.msg");
        bytes = outer.Bytes();
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-hostile-msg mvnames|longname|mvi2|fixedprops|msgnest31 FILE\n");
        return 2;
    }
    const std::string_view kind = argv[1];
    const char* path = argv[2];
    bool ok = false;
    if (kind == "mvnames") {
        ok = MvNames(path, 500000);
    } else if (kind == "longname") {
        ok = LongName(path, 1000);
    } else if (kind == "mvi2") {
        ok = MvI2(path, 20000000);
    } else if (kind == "fixedprops") {
        ok = FixedProps(path, 2500000);
    } else if (kind == "msgnest31") {
        ok = NestedItems(path, 31, 20u << 20);
    } else {
        std::fprintf(stderr, "make-hostile-msg: unknown kind %s\n", argv[1]);
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "make-hostile-msg: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
