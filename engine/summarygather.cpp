// Gathering one message's summary during the walk: its header fields and its best body.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "bytes.h"
#include "itemsummary.h"
#include "mapitags.h"
#include "message.h"
#include "proptext.h"
#include "rtfbody.h"
#include "summary.h"
#include "summaryscope.h"
#include "summarytext.h"
#include "textcodec.h"

namespace {

constexpr std::uint32_t kImportance = 0x0017; // PR_IMPORTANCE
constexpr std::uint32_t kClientSubmitTime = 0x0039; // PR_CLIENT_SUBMIT_TIME
constexpr std::uint32_t kSentRepresentingName = 0x0042; // PR_SENT_REPRESENTING_NAME
constexpr std::uint32_t kSentRepresentingAddress = 0x0065; // PR_SENT_REPRESENTING_EMAIL_ADDRESS
constexpr std::uint32_t kSenderName = 0x0C1A; // PR_SENDER_NAME
constexpr std::uint32_t kSenderAddress = 0x0C1F; // PR_SENDER_EMAIL_ADDRESS
constexpr std::uint32_t kSenderSmtpAddress = 0x5D01; // PR_SENDER_SMTP_ADDRESS
constexpr std::uint32_t kSentRepresentingSmtpAddress = 0x5D02; // PR_SENT_REPRESENTING_SMTP_ADDRESS
constexpr std::uint32_t kDisplayCc = 0x0E03; // PR_DISPLAY_CC
constexpr std::uint32_t kDisplayTo = 0x0E04; // PR_DISPLAY_TO
constexpr std::uint32_t kDeliveryTime = 0x0E06; // PR_MESSAGE_DELIVERY_TIME
constexpr std::uint32_t kBody = 0x1000; // PR_BODY
constexpr std::uint32_t kHtml = 0x1013; // PR_HTML (PT_BINARY), PR_BODY_HTML (PT_STRING8)
constexpr std::uint32_t kInternetCodePage = 0x3FDE; // PR_INTERNET_CPID
constexpr std::uint32_t kAttachContentId = 0x3712; // PR_ATTACH_CONTENT_ID
constexpr std::uint32_t kMeetingClass = 0x0024; // named: the class of the item a meeting message is about

// The HTML's own charset is looked for this far into it.
constexpr std::size_t kCharsetSearchBytes = 4096;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return LowerAscii(x) == LowerAscii(y);
    });
}

// Whether the class is `base` or one of its derived classes ("base.something").
bool IsClassOf(std::string_view messageClass, std::string_view base)
{
    return EqualsIgnoringAsciiCase(messageClass.substr(0, base.size()), base)
        && (messageClass.size() == base.size() || messageClass[base.size()] == '.');
}

// "Display name <address>" parts of the attFrom triple (MS-OXTNEF 2.1.3.3.8): a 2-byte id, 2-byte
// size of the rest, 2-byte name size, 2-byte address size, then the name and the address, each
// zero-terminated.
void ReadFromTriple(const TNEFStruct& message, std::string& name, std::string& address)
{
    const ByteSpan bytes = ValueBytes(&message.from);
    if (bytes.size() < 8) {
        return;
    }
    const std::size_t nameSize = *ReadU16(bytes, 4);
    const std::size_t addressSize = *ReadU16(bytes, 6);
    const ByteSpan rest = bytes.subspan(8);
    const auto textOf = [&](ByteSpan part) {
        const std::string_view raw(reinterpret_cast<const char*>(part.data()), part.size());
        return MakeSummaryText(DecodeMessageText(raw.substr(0, raw.find('\0')), MessageCodePage(message)));
    };
    const ByteSpan namePart = rest.first(std::min(nameSize, rest.size()));
    name = textOf(namePart);
    const ByteSpan afterName = rest.subspan(namePart.size());
    address = textOf(afterName.first(std::min(addressSize, afterName.size())));
}

// Drops an address type such as "SMTP:" in front of an address.
std::string WithoutAddressType(std::string address)
{
    const std::size_t colon = address.find(':');
    if (colon != std::string::npos && colon > 0 && colon <= 8
        && std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon),
            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
        address.erase(0, colon + 1);
    }
    return address;
}

void GatherSender(const TNEFStruct& message, MessageSummary& summary)
{
    // The one the message was sent for, else the one who sent it, each name with its own address.
    // An Exchange sender's address is a directory name ("/O=..."); its Internet address, when the
    // message has it, is the one people know.
    const auto addressOf = [&message](std::uint32_t address, std::uint32_t smtp) {
        std::optional<std::string> text = FindSummaryText(message, address);
        if (!text || text->starts_with("/")) {
            if (std::optional<std::string> internet = FindSummaryText(message, smtp);
                internet && !internet->empty()) {
                return internet;
            }
        }
        return text;
    };
    std::optional<std::string> name = FindSummaryText(message, kSentRepresentingName);
    std::optional<std::string> address = addressOf(kSentRepresentingAddress, kSentRepresentingSmtpAddress);
    if (!name && !address) {
        name = FindSummaryText(message, kSenderName);
        address = addressOf(kSenderAddress, kSenderSmtpAddress);
    }
    if (name || address) {
        summary.senderName = name.value_or(std::string());
        summary.senderAddress = address.value_or(std::string());
    } else {
        ReadFromTriple(message, summary.senderName, summary.senderAddress);
    }
    summary.senderAddress = WithoutAddressType(summary.senderAddress);
}

Importance ReadImportance(const TNEFStruct& message)
{
    const auto value = ReadU32(ValueBytes(FindProperty(message, PT_LONG, kImportance)));
    if (!value) {
        return Importance::Unknown;
    }
    switch (*value) {
    case 0:
        return Importance::Low;
    case 1:
        return Importance::Normal;
    case 2:
        return Importance::High;
    default:
        return Importance::Unknown;
    }
}

// The Windows code page of a charset name that HTML gives; 0 for one we do not know.
int CodePageOfCharset(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), LowerAscii);
    struct Known {
        const char* name;
        int codePage;
    };
    static constexpr Known kKnown[] = { { "utf-8", 65001 }, { "utf8", 65001 }, { "us-ascii", 1252 },
        { "iso-8859-1", 1252 }, { "latin1", 1252 }, { "shift_jis", 932 }, { "shift-jis", 932 },
        { "windows-31j", 932 }, { "gb2312", 936 }, { "gbk", 936 }, { "gb18030", 54936 }, { "big5", 950 },
        { "euc-kr", 949 }, { "ks_c_5601-1987", 949 }, { "euc-jp", 51932 }, { "iso-2022-jp", 50220 },
        { "koi8-r", 20866 }, { "koi8-u", 21866 } };
    for (const Known& known : kKnown) {
        if (name == known.name) {
            return known.codePage;
        }
    }
    int number = 0;
    if (std::sscanf(name.c_str(), "windows-%d", &number) == 1 && number >= 1250 && number <= 1258) {
        return number;
    }
    if (std::sscanf(name.c_str(), "iso-8859-%d", &number) == 1 && number >= 1 && number <= 16) {
        return 28590 + number;
    }
    return 0;
}

// The charset that the HTML names in its first bytes ("charset=..." of a meta element); 0 for none.
int HtmlCharsetCodePage(std::string_view html)
{
    std::string head(html.substr(0, kCharsetSearchBytes));
    std::transform(head.begin(), head.end(), head.begin(), LowerAscii);
    std::size_t at = head.find("charset=");
    if (at == std::string::npos) {
        return 0;
    }
    at += 8;
    while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' ')) {
        ++at;
    }
    std::size_t end = at;
    while (end < head.size() && end - at < 40
        && ((head[end] >= 'a' && head[end] <= 'z') || (head[end] >= '0' && head[end] <= '9')
            || head[end] == '-' || head[end] == '_')) {
        ++end;
    }
    return CodePageOfCharset(head.substr(at, end - at));
}

bool FindHtmlBody(const TNEFStruct& message, std::string& html)
{
    if (const variableLength* wide = FindProperty(message, PT_UNICODE, kHtml)) {
        html = SanitizeUtf8(ValueText(wide));
        return !html.empty();
    }
    const variableLength* bytes = FindProperty(message, PT_BINARY, kHtml);
    if (bytes == nullptr) {
        bytes = FindProperty(message, PT_STRING8, kHtml);
    }
    const std::string_view raw = ValueText(bytes);
    if (raw.empty()) {
        return false;
    }
    int codePage = 0;
    if (const auto internet = ReadU32(ValueBytes(FindProperty(message, PT_LONG, kInternetCodePage)))) {
        codePage = static_cast<int>(*internet & 0x7FFFFFFF);
    }
    if (codePage == 0) {
        codePage = HtmlCharsetCodePage(raw);
    }
    html = DecodeMessageText(raw, codePage != 0 ? codePage : MessageCodePage(message));
    return true;
}

bool FindTextBody(const TNEFStruct& message, std::string& text)
{
    if (std::optional<std::string> body = FindWholeText(message, kBody); body && !body->empty()) {
        text = std::move(*body);
        return true;
    }
    const std::string_view attribute = ValueText(&message.body);
    if (attribute.empty()) {
        return false;
    }
    text = DecodeMessageText(attribute, MessageCodePage(message));
    return true;
}

// The text of a subject value. When a stream has no subject attribute, libytnef makes the first
// PR_SUBJECT or PR_CONVERSATION_TOPIC the subject and turns every zero byte of that value into '_',
// its terminator included: a value with no zero byte left lost its terminator that way, and the '_'
// it ends with goes.
std::string_view SubjectBytes(const variableLength* value)
{
    const ByteSpan bytes = ValueBytes(value);
    std::string_view text = ValueText(value);
    if (!bytes.empty() && text.size() == bytes.size() && text.back() == '_') {
        text.remove_suffix(1);
    }
    return text;
}

// The subject: PR_SUBJECT, else the subject attribute.
std::string SubjectText(const TNEFStruct& message)
{
    if (const variableLength* wide = FindProperty(message, PT_UNICODE, mapi_tags::kPrSubject)) {
        return MakeSummaryText(SanitizeUtf8(SubjectBytes(wide)));
    }
    if (const variableLength* narrow = FindProperty(message, PT_STRING8, mapi_tags::kPrSubject)) {
        return MakeSummaryText(DecodeMessageText(SubjectBytes(narrow), MessageCodePage(message)));
    }
    if (message.subject.data) {
        return MakeSummaryText(DecodeMessageText(SubjectBytes(&message.subject), MessageCodePage(message)));
    }
    return {};
}

MessageSummary Summarize(const TNEFStruct& message, int depth, int parent)
{
    MessageSummary summary;
    summary.depth = depth;
    summary.parent = parent;
    const std::string_view messageClass = MessageClass(message);
    summary.messageClass = MakeSummaryText(DecodeMessageText(messageClass, 1252));
    summary.subject = SubjectText(message);
    GatherSender(message, summary);
    summary.to = FindSummaryText(message, kDisplayTo).value_or(std::string());
    summary.cc = FindSummaryText(message, kDisplayCc).value_or(std::string());
    summary.sent = FindFileTime(message, kClientSubmitTime);
    if (!summary.sent) {
        summary.sent = AttributeTime(message.dateSent);
    }
    summary.received = FindFileTime(message, kDeliveryTime);
    if (!summary.received) {
        summary.received = AttributeTime(message.dateReceived);
    }
    summary.importance = ReadImportance(message);

    const variableLength* meetingClass = FindUserProperty(message, PT_STRING8, kMeetingClass);
    if (IsClassOf(messageClass, "IPM.Appointment") || IsClassOf(messageClass, "IPM.Schedule.Meeting")
        || (meetingClass && ValueText(meetingClass) == "IPM.Appointment")) {
        summary.meeting = SummarizeMeeting(message);
    } else if (IsClassOf(messageClass, "IPM.Task") || IsClassOf(messageClass, "IPM.TaskRequest")) {
        summary.task = SummarizeTask(message);
    } else if (IsClassOf(messageClass, "IPM.Contact")) {
        summary.contact = SummarizeContact(message);
    }
    return summary;
}

} // namespace

MessageSummaryScope::MessageSummaryScope(ConversionRun& run, const TNEFStruct& message, int depth)
    : m_run(run)
    , m_index(run.Summaries().size())
    , m_filesAtStart(run.Files().size())
{
    run.Summaries().push_back(Summarize(message, depth, run.OpenMessage()));
    run.BeginMessage(static_cast<int>(m_index));
}

MessageSummaryScope::~MessageSummaryScope()
{
    m_run.EndMessage();
}

void MessageSummaryScope::TakeBody(const TNEFStruct& message)
{
    MessageBody& body = m_run.Summaries()[m_index].body;
    // Only this message's own files were registered since it began: its converted files and body.
    const std::vector<ProducedFile>& files = m_run.Files();
    for (std::size_t i = m_filesAtStart; i < files.size(); ++i) {
        if (files[i].kind == ProducedKind::Body) {
            body.form = BodyForm::RtfFile;
            body.file = files[i].path;
            return;
        }
    }
    const RtfText rtf = DecompressRtfBody(
        const_cast<variableLength*>(FindProperty(message, PT_BINARY, mapi_tags::kPrRtfCompressed)));
    if (rtf.data && rtf.size > 0) {
        body.form = BodyForm::Rtf;
        body.text.assign(reinterpret_cast<const char*>(rtf.data.get()), static_cast<std::size_t>(rtf.size));
    } else if (FindHtmlBody(message, body.text)) {
        body.form = BodyForm::Html;
    } else if (FindTextBody(message, body.text)) {
        body.form = BodyForm::Text;
    }
    if (body.form != BodyForm::None && !m_run.ReserveBodyBytes(body.text.size())) {
        body = MessageBody { BodyForm::None, {}, {} };
    }
}

void NoteAttachedFile(ConversionRun& run, Attachment& attachment, const std::string& path)
{
    const int owner = run.OpenMessage();
    if (owner < 0) {
        return;
    }
    std::string id;
    if (variableLength* wide = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_UNICODE, kAttachContentId));
        IsValuePresent(wide)) {
        id = SanitizeUtf8(ValueText(wide));
    } else if (variableLength* narrow
               = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_STRING8, kAttachContentId));
               IsValuePresent(narrow)) {
        id = std::string(ValueText(narrow));
    }
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        id = id.substr(1, id.size() - 2);
    }
    if (!id.empty() && id.size() <= kMaxSummaryText) {
        run.Summaries()[static_cast<std::size_t>(owner)].contentFiles.emplace(id, path);
    }
}
