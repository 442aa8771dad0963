// make-cli-streams: writes the TNEF streams of the command-line tests.
//   make-cli-streams names OUT NAME...  one attached file per NAME (its long file name), each of one byte
//   make-cli-streams every-kind OUT     a mail with a body, files of 40000, 40000 and 100 bytes and a contact
#include "tnefwriter.h"

#include <cstdio>
#include <string>
#include <string_view>

using namespace tnef_fixture;

namespace {

Message NamedFiles(int count, char** names)
{
    Message message;
    message.Class("IPM.Microsoft Mail.Note");
    for (int i = 0; i < count; ++i) {
        message.AddAttachment().Data({ 'x' }).Props().String8(kPrAttachLongFilename, names[i]);
    }
    return message;
}

Message EveryKind()
{
    Message message;
    message.Class("IPM.Microsoft Mail.Note").Subject("Report");
    message.RtfBody("{\\rtf1 The report.}");
    message.AddAttachment().Title("a.bin").Data(ByteVector(40000, 'a'));
    message.AddAttachment().Title("b.bin").Data(ByteVector(40000, 'b'));
    message.AddAttachment().Title("c.bin").Data(ByteVector(100, 'c'));
    Message contact;
    contact.Class("IPM.Contact").Props().String8(0x3001, "Jane");
    message.AddAttachment().Title("contact.msg").DataMessage(contact);
    return message;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view kind = argc > 2 ? argv[1] : "";
    if (kind == "names") {
        WriteFile(argv[2], NamedFiles(argc - 3, argv + 3).Bytes());
    } else if (kind == "every-kind") {
        WriteFile(argv[2], EveryKind().Bytes());
    } else {
        std::fputs("usage: make-cli-streams names OUT NAME... | every-kind OUT\n", stderr);
        return 2;
    }
    return 0;
}
