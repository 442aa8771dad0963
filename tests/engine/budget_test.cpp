// One input's budgets: the readers' bookkeeping for tiny items, shared by nested streams and ending
// the stream with a warning; held bodies, asked with the size a compressed body declares before it is
// decompressed; nested streams decoded whole after their parent's copy is released.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversionfixture.h"
#include "mapiproplist.h"

using namespace tnef_fixture;

namespace {

const std::string kReadWarning
    = "The file holds more properties and attachments than can be read: the rest of it was left out.";

// An attribute of length 0, which libytnef stops at: the engine's own reader takes the stream.
Message& ForOwnReader(Message& message)
{
    message.Attribute(kLevelMessage, kAttBody, {});
    return message;
}

Message WithFiles(const std::string& prefix, int count)
{
    Message message;
    ForOwnReader(message.Class("IPM.Note").Subject(prefix));
    for (int i = 1; i <= count; ++i) {
        message.AddAttachment().Title(prefix + std::to_string(i) + ".txt").Data(Bytes(prefix));
    }
    return message;
}

class BudgetTest : public ConversionTest {
protected:
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const ProducedFile& file : m_run->Files()) {
            names.push_back(file.path.substr(m_folder.size()));
        }
        return names;
    }
};

TEST_F(BudgetTest, AttachmentRecordsPastTheBudgetEndTheStreamWithAWarning)
{
    m_settings.readBudget = 3 * ReadBudget::kPerAttachment;
    ASSERT_EQ(Convert(WithFiles("a", 5)), 0);
    EXPECT_EQ(Names(), (std::vector<std::string> { "a1.txt", "a2.txt", "a3.txt" }));
    EXPECT_EQ(Run().Warnings(), std::vector<std::string> { kReadWarning });
    EXPECT_TRUE(Run().Failures().empty());
}

TEST_F(BudgetTest, WithinTheBudgetNothingIsLeftOut)
{
    m_settings.readBudget = 5 * ReadBudget::kPerAttachment;
    ASSERT_EQ(Convert(WithFiles("a", 5)), 0);
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_TRUE(Run().Warnings().empty());
}

TEST_F(BudgetTest, NestedStreamsDrawOnTheInputsBudget)
{
    // The outer stream takes two records, the first nested one four, the second one what is left.
    Message outer;
    ForOwnReader(outer.Class("IPM.Note").Subject("outer"));
    outer.AddAttachment().Title("first.msg").DataMessage(WithFiles("a", 4));
    outer.AddAttachment().Title("second.msg").DataMessage(WithFiles("b", 4));
    m_settings.readBudget = 7 * ReadBudget::kPerAttachment;
    ASSERT_EQ(Convert(outer), 0);
    EXPECT_EQ(Names(), (std::vector<std::string> { "a1.txt", "a2.txt", "a3.txt", "a4.txt", "b1.txt" }));
    EXPECT_EQ(Run().Warnings(), std::vector<std::string> { kReadWarning });
}

TEST(ReadBudget, PropertyListKeepsThePropertiesBeforeTheCut)
{
    PropertyList list;
    for (std::uint16_t id = 0x6000; id < 0x600A; ++id) {
        list.Long(id, id);
    }
    list.AddMulti(kPtLong, 0x6100, { { 1, 0, 0, 0 }, { 2, 0, 0, 0 } });
    const ByteVector bytes = list.Encode();
    struct Case {
        std::uint64_t budget;
        DWORD properties;
        bool exhausted;
    };
    constexpr std::uint64_t kOne = ReadBudget::kPerProperty + ReadBudget::kPerValue;
    for (const Case& row : { Case { 3 * kOne, 3, true }, Case { 10 * kOne, 10, true },
             Case { 10 * kOne + ReadBudget::kPerProperty + 2 * ReadBudget::kPerValue, 11, false } }) {
        ReadBudget budget;
        budget.left = row.budget;
        MAPIProps props {};
        ReadMapiPropertyList(bytes, props, &budget);
        EXPECT_EQ(props.count, row.properties) << row.budget;
        EXPECT_EQ(budget.exhausted, row.exhausted) << row.budget;
        for (DWORD i = 0; i < props.count && i < 10; ++i) {
            EXPECT_EQ(props.properties[i].id >> 16, 0x6000u + i);
        }
        FreeOwnMapiProps(props);
    }
}

// Three levels of nesting, the stream held as attachment data or as an embedded object, read by
// libytnef or the engine's reader: each parent's copy is freed before the child is walked, and the
// innermost file still comes out whole.
TEST_F(BudgetTest, DeeplyNestedStreamsKeepTheirFiles)
{
    for (const bool ownReader : { false, true }) {
        SCOPED_TRACE(ownReader ? "own reader" : "libytnef");
        const auto level = [ownReader](Message& message, const char* subject) {
            message.Class("IPM.Note").Subject(subject);
            if (ownReader) {
                ForOwnReader(message);
            }
        };
        Message inner;
        level(inner, "inner");
        inner.AddAttachment().Title("deep.bin").Data(ByteVector(5000, 0x42));
        Message middle;
        level(middle, "middle");
        middle.AddAttachment().ObjectMessage(inner);
        middle.AddAttachment().Title("side.txt").Data(Bytes("side"));
        Message outer;
        level(outer, "outer");
        outer.AddAttachment().Title("middle.msg").DataMessage(middle);
        ASSERT_EQ(Convert(outer), 0);
        EXPECT_EQ(Names(), (std::vector<std::string> { "deep.bin", "side.txt" }));
        EXPECT_EQ(Read("deep.bin"), ByteVector(5000, 0x42));
        EXPECT_EQ(Run().Summaries().size(), 3u);
        for (const std::string& name : Names()) {
            std::filesystem::remove(m_folder + name);
        }
    }
}

// The held-body budget: an RTF body that does not fit is left out before it is decompressed, with a
// warning, and the message's plain text stands in when that fits.
TEST_F(BudgetTest, BodiesOverTheBudgetAreLeftOutWithAWarning)
{
    const std::string rtf = "{\\rtf1\\ansi The report, which is long enough.}";
    struct Case {
        const char* name;
        std::size_t budget;
        std::uint32_t declaredExtra; // added to the header's RAWSIZE
        BodyForm form;
        bool warned;
    };
    const Case cases[] = {
        { "fits", 1000, 0, BodyForm::Rtf, false },
        { "text stands in", 20, 0, BodyForm::Text, true },
        // The text decompressed would fit; the size declared does not, and is what counts.
        { "declared size counts", rtf.size() + 10, 100, BodyForm::Text, true },
        { "nothing fits", 2, 0, BodyForm::None, true },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ByteVector compressed = CompressRtf(rtf);
        const std::uint32_t declared = compressed[4] | compressed[5] << 8 | compressed[6] << 16
            | static_cast<std::uint32_t>(compressed[7]) << 24;
        const std::uint32_t raw = declared + row.declaredExtra;
        for (int i = 0; i < 4; ++i) {
            compressed[4 + i] = static_cast<std::uint8_t>(raw >> (8 * i));
        }
        Message message;
        message.Class("IPM.Note").Subject("report");
        message.Props().Binary(kPidTagRtfCompressed, compressed).String8(kPidTagBody, "The report.");
        m_settings.heldBodyBudget = row.budget;
        ASSERT_EQ(Convert(message), 0);
        const MessageBody& body = Run().Summaries().at(0).body;
        EXPECT_EQ(body.form, row.form);
        if (row.warned) {
            ASSERT_FALSE(Run().Warnings().empty());
            EXPECT_EQ(Run().Warnings()[0].rfind("The body of message 0 (", 0), 0u) << Run().Warnings()[0];
        } else {
            EXPECT_TRUE(Run().Warnings().empty());
        }
    }
}

// The RTF body file of a mail note and the description of an event are decompressed within the same
// budget, asked with the declared size before decompressing.
TEST_F(BudgetTest, BodyFileAndEventDescriptionStayWithinTheBudget)
{
    const std::string rtf = "{\\rtf1\\ansi The agenda, which is long enough to count.}";
    struct Case {
        const char* name;
        const char* messageClass;
        const char* leftOut; // the warning's start when over the budget
    };
    const Case cases[] = {
        { "mail note", "IPM.Microsoft Mail.Note", "The RTF body file of message 0 (" },
        { "event", "IPM.Appointment", "The event description of message 0 (" },
    };
    for (const Case& row : cases) {
        for (const bool fits : { true, false }) {
            SCOPED_TRACE(std::string(row.name) + (fits ? ", fits" : ", over the budget"));
            Message message;
            message.Class(row.messageClass).Subject("agenda");
            message.Props().Binary(kPidTagRtfCompressed, CompressRtf(rtf));
            m_settings.heldBodyBudget = fits ? 1000 : 20;
            ASSERT_EQ(Convert(message), 0);
            const auto warned = std::any_of(Run().Warnings().begin(), Run().Warnings().end(),
                [&](const std::string& text) { return text.rfind(row.leftOut, 0) == 0; });
            EXPECT_EQ(warned, !fits);
            std::string written;
            for (const std::string& name : Names()) {
                const ByteVector bytes = Read(name);
                written.append(bytes.begin(), bytes.end());
                std::filesystem::remove(m_folder + name);
            }
            EXPECT_EQ(written.find("which is long enough") != std::string::npos, fits) << written;
        }
    }
}

// A body may declare up to eight times its compressed bytes; held bodies are limited to the input's
// size plus a margin, so that a small file cannot make the run hold many times its size.
TEST_F(BudgetTest, HeldBodiesFollowTheInputsSize)
{
    const std::string rtf = "{\\rtf1\\ansi " + std::string(400, 'a') + "}";
    ByteVector compressed = CompressRtf(rtf);
    // The largest size the header may declare for its compressed bytes: far more than the file.
    const std::uint32_t compressedSize = compressed[0] | compressed[1] << 8 | compressed[2] << 16
        | static_cast<std::uint32_t>(compressed[3]) << 24;
    const std::uint32_t declared = compressedSize * 8;
    for (int i = 0; i < 4; ++i) {
        compressed[4 + i] = static_cast<std::uint8_t>(declared >> (8 * i));
    }
    for (const bool margin : { true, false }) {
        SCOPED_TRACE(margin ? "with the margin" : "without it");
        Message message;
        message.Class("IPM.Note").Subject("small");
        message.Props().Binary(kPidTagRtfCompressed, compressed);
        m_settings.heldBodyOverInput = margin ? kHeldBodyBytesOverInput : 0;
        ASSERT_EQ(Convert(message), 0);
        EXPECT_EQ(Run().Summaries().at(0).body.form, margin ? BodyForm::Rtf : BodyForm::None);
        EXPECT_EQ(Run().Warnings().empty(), margin);
    }
}

} // namespace
