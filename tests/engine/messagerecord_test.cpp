// The record every reader fills: the attached messages a reader decoded, walked as such, and the
// class naming that decides which messages are ordinary mail.
#include <memory>
#include <string_view>
#include <vector>

#include "conversionfixture.h"
#include "message.h"
#include "messageclass.h"
#include "messagerecord.h"
#include "tnefrecord.h"

using tnef_fixture::Bytes;
using tnef_fixture::ByteVector;

namespace {

constexpr std::string_view kRtf = "{\\rtf1\\ansi\\pard Hello\\par\n}";

tnef_fixture::Message Note(std::string_view rtf = kRtf)
{
    tnef_fixture::Message message;
    message.Class("IPM.Microsoft Mail.Note").RtfBody(rtf);
    return message;
}

} // namespace

// A reader that decodes an attached message itself (an Outlook item's embedded message) keeps it in
// the record, with the attachment it came from: the walk takes it as an attached message, not a file.
TEST_F(ConversionTest, AttachedMessagesOfTheRecordAreWalkedInsteadOfWritten)
{
    tnef_fixture::Message inner = Note("{\\rtf1 inner}");
    inner.Subject("Inner");
    inner.AddAttachment().Title("inner.txt").Data(Bytes("from inside"));
    tnef_fixture::Message outer = Note();
    outer.Subject("Outer");
    outer.AddAttachment().Title("first.txt").Data(Bytes("1"));
    outer.AddAttachment().Title("carrier.bin").Data(Bytes("the message's own bytes"));
    const ByteVector innerBytes = inner.Bytes();
    const ByteVector outerBytes = outer.Bytes();
    TnefRecord innerRecord = TnefRecord::DecodeMemory(ByteSpan(innerBytes.data(), innerBytes.size()));
    TnefRecord outerRecord = TnefRecord::DecodeMemory(ByteSpan(outerBytes.data(), outerBytes.size()));
    MessageRecord& record = outerRecord.Get();
    const Attachment& carrier = *record.Fields().starting_attach.next->next;
    record.AddAttachedMessage(carrier, std::make_unique<MessageRecord>(std::move(innerRecord.Get())));
    ASSERT_NE(record.AttachedMessage(carrier), nullptr);
    EXPECT_EQ(record.AttachedMessage(*record.Fields().starting_attach.next), nullptr);

    RunSettings settings = m_settings;
    settings.outputFolder = m_folder;
    m_run = std::make_unique<ConversionRun>(std::move(settings));
    ConvertMessageRecord(*m_run, record);
    const std::vector<Produced> expected = {
        { kListedFile, "inner.txt", 11 },
        { kBodyFile, "Inner1.rtf", 13 },
        { kListedFile, "first.txt", 1 },
        { kBodyFile, "Outer0.rtf", static_cast<std::uint32_t>(kRtf.size()) },
    };
    EXPECT_EQ(List(), expected);
    ASSERT_EQ(Run().Summaries().size(), 2u);
    EXPECT_EQ(Run().Summaries()[1].subject, "Inner");
    EXPECT_EQ(Run().Summaries()[1].depth, 1);
}

// Ordinary mail, whose RTF body is written as a file, by the name each kind of record gives it.
TEST(MessageClassTest, OrdinaryMailAsEachRecordNamesIt)
{
    struct Row {
        const char* messageClass;
        bool tnef;
        bool mapi;
    };
    const Row rows[] = {
        { "IPM.Microsoft Mail.Note", true, true },
        { "IPM.Note", false, true },
        { "IPM", false, true },
        { "ipm.note", false, false },
        { "IPM.Note.SMIME", false, false },
        { "IPM.Contact", false, false },
        { "", false, false },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsOrdinaryMail(row.messageClass, ClassNaming::Tnef), row.tnef) << row.messageClass;
        EXPECT_EQ(IsOrdinaryMail(row.messageClass, ClassNaming::Mapi), row.mapi) << row.messageClass;
    }
}
