// Writes the crafted streams of the hostile-input benchmark: each one small on disk and costly to a
// reader that allocates per item, copies per nesting level, or decompresses before it budgets.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tnefwriter.h"

using namespace tnef_fixture;

namespace {

bool Save(const char* path, const ByteVector& bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

ByteVector Start()
{
    ByteVector stream;
    AppendU32(stream, kSignature);
    AppendU16(stream, 0x0001);
    return stream;
}

void Append(ByteVector& stream, std::uint8_t level, std::uint32_t id, const ByteVector& data)
{
    const ByteVector attribute = EncodeAttribute(level, id, data);
    stream.insert(stream.end(), attribute.begin(), attribute.end());
}

// A message `levels` deep: each level's only attachment holds the next level, the innermost holds
// one file of `payload` bytes.
ByteVector Nested(int levels, std::size_t payload)
{
    Message inner;
    inner.Class("IPM.Note").Subject("inner");
    inner.AddAttachment().Title("payload.bin").Data(ByteVector(payload, 0x5A));
    ByteVector bytes = inner.Bytes();
    for (int level = 1; level < levels; ++level) {
        Message outer;
        outer.Class("IPM.Note").Subject("level");
        outer.AddAttachment().Title("nested.dat").Data(std::move(bytes));
        bytes = outer.Bytes();
    }
    return bytes;
}

// One attMAPIProps of `count` PT_I2 properties, 8 bytes each.
ByteVector TinyProperties(std::size_t count)
{
    ByteVector list;
    list.reserve(4 + count * 8);
    AppendU32(list, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        AppendU16(list, kPtI2);
        AppendU16(list, static_cast<std::uint16_t>(0x3000 + i % 0x1000));
        AppendU32(list, 1); // the value and its padding
    }
    ByteVector stream = Start();
    Append(stream, kLevelMessage, kAttMessageClass, Bytes(std::string_view("IPM.Note\0", 9)));
    Append(stream, kLevelMessage, kAttMapiProps, list);
    return stream;
}

// `attachments` attachments, each with a property list of `count` PT_I2 properties: small enough
// lists and few enough attachments for libytnef to read the stream.
ByteVector TinyPropertiesPerAttachment(int attachments, std::size_t count)
{
    ByteVector list;
    AppendU32(list, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        AppendU16(list, kPtI2);
        AppendU16(list, static_cast<std::uint16_t>(0x3000 + i % 0x1000));
        AppendU32(list, 1);
    }
    ByteVector stream = Start();
    Append(stream, kLevelMessage, kAttMessageClass, Bytes(std::string_view("IPM.Note\0", 9)));
    for (int i = 0; i < attachments; ++i) {
        Append(stream, kLevelAttachment, kAttAttachRenddata, ByteVector(14, 0));
        Append(stream, kLevelAttachment, kAttAttachment, list);
    }
    return stream;
}

// `count` attachment records of length 0.
ByteVector EmptyAttachments(std::size_t count)
{
    ByteVector stream = Start();
    Append(stream, kLevelMessage, kAttMessageClass, Bytes(std::string_view("IPM.Note\0", 9)));
    for (std::size_t i = 0; i < count; ++i) {
        Append(stream, kLevelAttachment, kAttAttachRenddata, {});
    }
    return stream;
}

// One multi-valued PT_LONG property of `count` values.
ByteVector MultiValued(std::size_t count)
{
    ByteVector list;
    AppendU32(list, 1);
    AppendU16(list, kPtLong | kMvFlag);
    AppendU16(list, 0x3001);
    AppendU32(list, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        AppendU32(list, static_cast<std::uint32_t>(i));
    }
    ByteVector stream = Start();
    Append(stream, kLevelMessage, kAttMessageClass, Bytes(std::string_view("IPM.Note\0", 9)));
    Append(stream, kLevelMessage, kAttMapiProps, list);
    return stream;
}

// A task whose compressed RTF body of about `compressed` bytes expands eightfold: every token copies
// the longest run (17 bytes) from the start of the dictionary (MS-OXRTFCP 2.2.1.2).
ByteVector TaskWithRtf(std::size_t compressed)
{
    ByteVector tokens;
    const std::size_t groups = compressed / 17;
    tokens.reserve(groups * 17);
    for (std::size_t i = 0; i < groups; ++i) {
        tokens.push_back(0xFF);
        for (int t = 0; t < 8; ++t) {
            tokens.push_back(0x00); // offset 0, length 15 + 2
            tokens.push_back(0x0F);
        }
    }
    ByteVector value;
    AppendU32(value, static_cast<std::uint32_t>(tokens.size() + 12)); // COMPSIZE
    AppendU32(value, static_cast<std::uint32_t>(groups * 8 * 17)); // RAWSIZE
    AppendU32(value, kRtfMagicCompressed);
    AppendU32(value, RtfCrc(tokens));
    value.insert(value.end(), tokens.begin(), tokens.end());
    Message task;
    task.Class("IPM.Task").Subject("task");
    task.Props().Binary(kPidTagRtfCompressed, std::move(value));
    return task.Bytes();
}

// `count` one-byte attachments all named a.txt.
ByteVector SameNames(int count)
{
    Message message;
    message.Class("IPM.Note").Subject("names");
    for (int i = 0; i < count; ++i) {
        message.AddAttachment().Title("a.txt").Data(ByteVector(1, 'a'));
    }
    return message.Bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
            "usage: make-hostile-tnef KIND FILE\n"
            "KIND: nest31 props2 libprops emptyatt mv4 task270 names32k\n");
        return 2;
    }
    const std::string kind = argv[1];
    constexpr std::size_t kMiB = 1024 * 1024;
    ByteVector bytes;
    if (kind == "nest31") {
        bytes = Nested(31, 20 * kMiB);
    } else if (kind == "props2") {
        bytes = TinyProperties(32 * kMiB / 8);
    } else if (kind == "libprops") {
        bytes = TinyPropertiesPerAttachment(250, 8000);
    } else if (kind == "emptyatt") {
        bytes = EmptyAttachments(44 * kMiB / 11);
    } else if (kind == "mv4") {
        bytes = MultiValued(4 * kMiB / 4);
    } else if (kind == "task270") {
        bytes = TaskWithRtf(270 * kMiB / 8);
    } else if (kind == "names32k") {
        bytes = SameNames(32000);
    } else {
        std::fprintf(stderr, "make-hostile-tnef: unknown kind %s\n", argv[1]);
        return 2;
    }
    if (!Save(argv[2], bytes)) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
