// make-cli-streams: writes the TNEF streams of the command-line tests.
//   make-cli-streams names OUT NAME...  one attached file per NAME (its long file name), each of one byte
//   make-cli-streams every-kind OUT     a mail with a body, files of 40000, 40000 and 100 bytes and a contact
//   make-cli-streams task OUT           a task starting 26 and due 30 January 2015, from an Exchange sender,
//                                       carrying a meeting response
//   make-cli-streams html-picture OUT   an HTML body showing two attached pictures by cid: and one missing
//   make-cli-streams old-response OUT   a meeting response of TNEF's old class name (tentative)
//   make-cli-streams msg-response OUT   an Outlook item: an accepting meeting response from an Exchange
//                                       sender whose SMTP address only its transport headers give
//   make-cli-streams msg-content OUT    an Outlook item written as HTML (its RTF made from it), carrying an
//                                       e-mail (forwarded.eml, which holds notes.txt) and an empty file
#include "mimewriter.h"
#include "msgwriter.h"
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
        message.AddAttachment().Data({ 'x' }).Props().String8(kPidTagAttachLongFilename, names[i]);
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

// Task dates are stored as midnight of the owner's zone: 2015-01-26 and 2015-01-30 00:00 as file times.
Message TaskWithResponse()
{
    Message message;
    message.Class("IPM.Task").Subject("Report");
    message.Props()
        .String8(0x0C1A, "Jeffrey")
        .String8(0x0C1E, "EX")
        .String8(0x0C1F, "/o=ExchangeLabs/ou=Exchange Administrative Group/cn=Recipients/cn=jeff")
        .NamedSysTime(kPsetidTask, 0x8104, 130'667'040'000'000'000ULL)
        .NamedSysTime(kPsetidTask, 0x8105, 130'670'496'000'000'000ULL);
    Message response;
    response.Class("IPM.Schedule.Meeting.Resp.Neg").Subject("Declined: Review").Body("Away that week");
    response.Props()
        .String8(0x0C1A, "Ben")
        .String8(0x0C1F, "EX:/O=ORG/CN=BEN")
        .String8(0x5D01, "ben@example.com")
        .NamedSysTime(kPsetidAppointment, 0x820D, 130'670'496'000'000'000ULL);
    message.AddAttachment().Title("response.msg").DataMessage(response);
    return message;
}

Message HtmlWithPictures()
{
    const std::string html = "<p><img src=\"cid:logo@x\"><img src='cid:my%20pic@x'>"
                             "<img src=\"cid:gone@x\"></p>";
    Message message;
    message.Class("IPM.Note").Subject("Page");
    message.Props().Binary(0x1013, ByteVector(html.begin(), html.end()));
    message.AddAttachment()
        .Title("logo.png")
        .Data({ 0x89, 'P', 'N', 'G' })
        .Props()
        .String8(0x3712, "<logo@x>");
    message.AddAttachment()
        .Title("my#pic.png")
        .Data({ 0x89, 'P', 'N', 'G' })
        .Props()
        .String8(0x3712, "my pic@x");
    return message;
}

Message OldResponse()
{
    Message response;
    response.Class("IPM.Microsoft Schedule.MtgRespA").Subject("Tentative: Review").Body("If the train runs");
    response.Props().String8(0x0C1A, "Cy").String8(0x0C1F, "SMTP:cy@example.com");
    return response;
}

msg_fixture::Message MsgResponse()
{
    msg_fixture::Message response;
    response.Props()
        .Unicode(0x001A, u"IPM.Schedule.Meeting.Resp.Pos")
        .Unicode(0x0037, u"Accepted: Review")
        .Unicode(0x0C1A, u"Able, Alice")
        .Unicode(0x0C1E, u"EX")
        .Unicode(0x0C1F, u"/O=ORG/CN=ALICE")
        .Unicode(0x007D, u"From: \"Able, Alice\" <alice@example.com>\r\nTo: Olive <olive@example.com>\r\n");
    response.AddRecipient().Unicode(0x3001, u"Olive").Long(0x0C15, 1);
    return response;
}

msg_fixture::Message MsgContent()
{
    const std::string rtf = "{\\rtf1\\ansi\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}Written as HTML}";
    const std::string html = "<html><body><p>Written as HTML</p></body></html>";
    msg_fixture::Message message;
    message.Props()
        .Unicode(0x001A, u"IPM.Note")
        .Unicode(0x0037, u"Content")
        .Binary(0x1009, CompressRtf(rtf))
        .Binary(0x1013, msg_fixture::ByteVector(html.begin(), html.end()));
    const std::string eml
        = mime_fixture::Write(mime_fixture::Multipart("mixed",
                                  { mime_fixture::Text("Read me"),
                                      mime_fixture::Leaf({ 'n', 'o', 't', 'e', 's' }, "text", "plain",
                                          mime_fixture::Encoding::Base64, "notes.txt") }),
            "Forwarded mail");
    message.AddAttachment()
        .Data(msg_fixture::ByteVector(eml.begin(), eml.end()))
        .Props()
        .Unicode(0x3707, u"forwarded.eml")
        .Unicode(0x370E, u"message/rfc822");
    message.AddAttachment().Data({}).Props().Unicode(0x3707, u"empty.txt");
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
    } else if (kind == "html-picture") {
        WriteFile(argv[2], HtmlWithPictures().Bytes());
    } else if (kind == "task") {
        WriteFile(argv[2], TaskWithResponse().Bytes());
    } else if (kind == "old-response") {
        WriteFile(argv[2], OldResponse().Bytes());
    } else if (kind == "msg-response") {
        return MsgResponse().WriteTo(argv[2]) ? 0 : 1;
    } else if (kind == "msg-content") {
        return MsgContent().WriteTo(argv[2]) ? 0 : 1;
    } else {
        std::fputs(
            "usage: make-cli-streams names OUT NAME... | every-kind OUT | task OUT | html-picture OUT | "
            "old-response OUT | msg-response OUT | msg-content OUT\n",
            stderr);
        return 2;
    }
    return 0;
}
