// Writes the .msg fuzz target's seeds into the folder given: one small item of each shape the reader
// knows. Run by hand when the fixture writer changes; the seeds are kept in fuzz/msg/seeds.
#include <cstdio>
#include <fstream>
#include <string>

#include "msgwriter.h"

using msg_fixture::ByteVector;
using msg_fixture::Message;

namespace {

// Property set for the contact seed's named e-mail property; msg_test.cpp holds the same bytes
// under the same name.
constexpr msg_fixture::Guid kPsetidAddress
    = { 0x04, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr msg_fixture::Guid kStaticDib
    = { 0x16, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };

// Writes the bytes to folder/name and replaces any file already there; the folder must exist,
// since nothing here creates it.
void Write(const std::string& folder, const char* name, const ByteVector& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every seed starts from this item: a Unicode class and subject, an 8-bit sender name, and one
// recipient of type 1, so each seed has a recipient storage.
Message Mail(std::u16string_view subject)
{
    Message message;
    message.Props().Unicode(0x001A, u"IPM.Note").Unicode(0x0037, subject).String8(0x0C1A, "Sender");
    message.AddRecipient().Unicode(0x3001, u"Ann").Long(0x0C15, 1);
    return message;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the folder; any other count prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_msg_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    Write(folder, "mail.msg", Mail(u"Hello \u00E9").Bytes());

    Message files = Mail(u"Files");
    // The 64-byte attachment is named only by a Unicode 0x3707 property, and the 5000-byte one
    // only by an 8-bit 0x3704 property.
    files.AddAttachment().Data(ByteVector(64, 'a')).Props().Unicode(0x3707, u"a.bin");
    files.AddAttachment().Data(ByteVector(5000, 'b')).Props().String8(0x3704, "B.TXT");
    Write(folder, "attachments.msg", files.Bytes());

    Message outer = Mail(u"Outer");
    Message& inner = outer.AddAttachment().Embedded();
    inner.Props().Unicode(0x0037, u"Inner");
    inner.AddAttachment().Data(ByteVector(16, 'c')).Props().Unicode(0x3707, u"c.txt");
    Write(folder, "attached-message.msg", outer.Bytes());

    Message byValue = Mail(u"Carrier");
    byValue.AddAttachment().Data(Mail(u"Carried").Bytes()).Props().Unicode(0x3707, u"carried.msg");
    Write(folder, "msg-by-value.msg", byValue.Bytes());

    Message contact;
    contact.Props()
        .String8(0x001A, "IPM.Contact")
        .String8(0x3001, "Ann Able")
        .Named(kPsetidAddress, 0x8083, 0x001E, ByteVector { 'a', '@', 'b', 0 })
        .MultiUnicode(0x3A4A, { u"x", u"y" });
    Write(folder, "contact.msg", contact.Bytes());

    // The first 16 bytes of a 40-byte bitmap header: size 40, 1x1, one plane, 24 bits. Resizing to
    // 44 zero-fills the rest of the header and leaves 4 bytes for the one pixel, padded to four.
    ByteVector dib = { 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0 };
    dib.resize(44, 0);
    Message picture = Mail(u"Picture");
    picture.AddAttachment()
        .Object({ kStaticDib, { { "CONTENTS", dib } } })
        .Props()
        .Unicode(0x3001, u"Picture");
    Write(folder, "ole-picture.msg", picture.Bytes());
    return 0;
}
