// Gathering one message's summary during the walk: its header fields and its best body.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"
#include "itemsummary.h"
#include "mapitags.h"
#include "messageclass.h"
#include "messagerecord.h"
#include "proptext.h"
#include "recordvalues.h"
#include "rtfbody.h"
#include "sender.h"
#include "summary.h"
#include "summaryproperties.h"
#include "summaryscope.h"
#include "summarytext.h"
#include "textcodec.h"

using namespace mapi_tags;

namespace {

// The HTML's own charset is looked for this far into it.
constexpr std::size_t kCharsetSearchBytes = 4096;
// The rendering position of an attachment not shown in the body (MS-OXCMSG 2.2.2.16).
constexpr std::uint32_t kNotRendered = 0xFFFFFFFF;

// The AttachPosition of attAttachRenddata (MS-OXTNEF 2.1.3.3): the attribute's bytes lie over the
// record's renddata from its start, whatever the struct's own layout, so it is read at offset 2.
std::optional<std::uint32_t> RenddataPosition(const Attachment& attachment)
{
    std::array<unsigned char, sizeof attachment.RenderData> bytes {};
    std::memcpy(bytes.data(), &attachment.RenderData, bytes.size());
    return ReadU32(ByteSpan(bytes), 2);
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

Importance ReadImportance(const TNEFStruct& message)
{
    const auto value = ReadU32(ValueBytes(FindProperty(message, PT_LONG, kPidTagImportance)));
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
    if (const variableLength* wide = FindProperty(message, PT_UNICODE, kPidTagHtml)) {
        html = SanitizeUtf8(ValueText(wide));
        return !html.empty();
    }
    const variableLength* bytes = FindProperty(message, PT_BINARY, kPidTagHtml);
    if (bytes == nullptr) {
        bytes = FindProperty(message, PT_STRING8, kPidTagHtml);
    }
    const std::string_view raw = ValueText(bytes);
    if (raw.empty()) {
        return false;
    }
    int codePage = 0;
    if (const auto internet = ReadU32(ValueBytes(FindProperty(message, PT_LONG, kPidTagInternetCodepage)))) {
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
    if (std::optional<std::string> body = FindWholeText(message, kPidTagBody); body && !body->empty()) {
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
    if (const variableLength* wide = FindProperty(message, PT_UNICODE, kPidTagSubject)) {
        return MakeSummaryText(SanitizeUtf8(SubjectBytes(wide)));
    }
    if (const variableLength* narrow = FindProperty(message, PT_STRING8, kPidTagSubject)) {
        return MakeSummaryText(DecodeMessageText(SubjectBytes(narrow), MessageCodePage(message)));
    }
    if (message.subject.data) {
        return MakeSummaryText(DecodeMessageText(SubjectBytes(&message.subject), MessageCodePage(message)));
    }
    return {};
}

// The recipients of one type as PR_DISPLAY_TO and PR_DISPLAY_CC list them (MS-OXOMSG 2.2.1.7):
// their display names joined by "; ", as summary text.
std::string RecipientList(const MessageRecord& record, std::uint32_t type)
{
    std::string list;
    for (const Recipient& recipient : record.Recipients()) {
        if (recipient.type == type && !recipient.name.empty()) {
            list += (list.empty() ? "" : "; ")
                + DecodeMessageText(recipient.name, MessageCodePage(record.Fields()));
        }
    }
    return MakeSummaryText(list);
}

// The message's own PR_DISPLAY_TO or PR_DISPLAY_CC, else (when it is missing or empty) the list its
// recipients make: an Outlook item's recipient storages; a TNEF stream's record holds none.
std::string DisplayList(const MessageRecord& record, std::uint32_t id, std::uint32_t type)
{
    std::string list = FindSummaryText(record.Fields(), id).value_or(std::string());
    return list.empty() ? RecipientList(record, type) : list;
}

MessageSummary Summarize(const MessageRecord& record, int depth, int parent)
{
    const TNEFStruct& message = record.Fields();
    MessageSummary summary;
    summary.depth = depth;
    summary.parent = parent;
    const std::string_view messageClass = MessageClass(message);
    summary.messageClass = MakeSummaryText(DecodeMessageText(messageClass, 1252));
    summary.subject = SubjectText(message);
    SenderFacts sender = ReadSender(message);
    summary.senderName = std::move(sender.name);
    summary.senderAddress = std::move(sender.address);
    summary.senderAddressType = std::move(sender.addressType);
    summary.senderDirectoryAddress = std::move(sender.directoryAddress);
    summary.to = DisplayList(record, kPidTagDisplayTo, Recipient::kTo);
    summary.cc = DisplayList(record, kPidTagDisplayCc, Recipient::kCc);
    summary.sent = FindFileTime(message, kPidTagClientSubmitTime);
    if (!summary.sent) {
        summary.sent = AttributeTime(message.dateSent);
    }
    summary.received = FindFileTime(message, kPidTagMessageDeliveryTime);
    if (!summary.received) {
        summary.received = AttributeTime(message.dateReceived);
    }
    summary.importance = ReadImportance(message);

    const std::string meetingClass
        = FindSummaryText(message, kPidLidAppointmentMessageClass, true).value_or(std::string());
    switch (SummaryKind(messageClass, meetingClass)) {
    case ItemKind::Appointment:
        summary.meeting = SummarizeMeeting(message);
        if (const MeetingResponse response = ResponseOfClass(messageClass);
            response != MeetingResponse::None) {
            AddMeetingResponse(
                message, response, summary.senderName, summary.senderAddress, *summary.meeting);
            // The sender's search key is the responder's: the organizer is the one it answers.
            const Recipient* organizer = AnsweredOrganizer(record);
            summary.meeting->organizer
                = organizer ? MakeSummaryText(SanitizeUtf8(organizer->address)) : std::string();
        }
        break;
    case ItemKind::Task:
        summary.task = SummarizeTask(message);
        break;
    case ItemKind::Contact:
        summary.contact = SummarizeContact(message);
        break;
    case ItemKind::Other:
        break;
    }
    return summary;
}

} // namespace

MessageSummaryScope::MessageSummaryScope(ConversionRun& run, const MessageRecord& message, int depth)
    : m_run(run)
    , m_filesAtStart(run.Files().size())
{
    // Depth and parent follow the open message, which may be an e-mail carrying the stream.
    m_index = static_cast<std::size_t>(run.BeginNewMessage(Summarize(message, depth, -1)));
}

MessageSummaryScope::~MessageSummaryScope()
{
    m_run.EndMessage();
}

void MessageSummaryScope::TakeBody(const MessageRecord& record, NativeBody shown)
{
    const TNEFStruct& message = record.Fields();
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
    // The form shown first, then the others in the order RTF, HTML, plain text.
    const std::array<NativeBody, 3> order = shown == NativeBody::Html
        ? std::array { NativeBody::Html, NativeBody::Rtf, NativeBody::Text }
        : shown == NativeBody::Text ? std::array { NativeBody::Text, NativeBody::Rtf, NativeBody::Html }
                                    : std::array { NativeBody::Rtf, NativeBody::Html, NativeBody::Text };
    for (const NativeBody form : order) {
        if (form == NativeBody::Rtf && TakeRtfBody(record, body)) {
            return;
        }
        if (form == NativeBody::Html && FindHtmlBody(message, body.text)) {
            body.form = BodyForm::Html;
            break;
        }
        if (form == NativeBody::Text && FindTextBody(message, body.text)) {
            body.form = BodyForm::Text;
            break;
        }
    }
    if (body.form != BodyForm::None && !m_run.ReserveBodyBytes(body.text.size())) {
        NoteBodyLeftOut(body.text.size());
        body = MessageBody { BodyForm::None, {}, {} };
    }
}

bool MessageSummaryScope::TakeRtfBody(const MessageRecord& record, MessageBody& body)
{
    const TNEFStruct& message = record.Fields();
    std::string text;
    {
        const HeldRtfText rtf(m_run,
            const_cast<variableLength*>(FindProperty(message, PT_BINARY, kPidTagRtfCompressed)),
            "The body of message " + std::to_string(m_index));
        text = rtf.Text();
    }
    // The declared size was given back with the decompressed text; the copy holds what it takes.
    if (text.empty()) {
        return false;
    }
    if (!m_run.ReserveBodyBytes(text.size())) {
        NoteBodyLeftOut(text.size());
        return false;
    }
    body.form = BodyForm::Rtf;
    body.text = std::move(text);
    return true;
}

void MessageSummaryScope::NoteBodyLeftOut(std::size_t size)
{
    m_run.NoteBodyOverBudget("The body of message " + std::to_string(m_index), size);
}

void NoteAttachedFile(
    ConversionRun& run, const MessageRecord& message, Attachment& attachment, const std::string& path)
{
    const int owner = run.OpenMessage();
    if (owner < 0) {
        return;
    }
    std::string id;
    if (variableLength* wide
        = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_UNICODE, kPidTagAttachContentId));
        IsValuePresent(wide)) {
        id = SanitizeUtf8(ValueText(wide));
    } else if (variableLength* narrow
               = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_STRING8, kPidTagAttachContentId));
               IsValuePresent(narrow)) {
        id = std::string(ValueText(narrow));
    }
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        id = id.substr(1, id.size() - 2);
    }
    MessageSummary& summary = run.Summaries()[static_cast<std::size_t>(owner)];
    if (!id.empty() && id.size() <= kMaxSummaryText) {
        summary.contentFiles.emplace(id, path);
    }
    std::optional<std::uint32_t> position = ReadU32(
        ValueBytes(MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_LONG, kPidTagRenderingPosition))));
    if (!position && message.Naming() == ClassNaming::Tnef) {
        position = RenddataPosition(attachment);
    }
    if (position && *position != kNotRendered) {
        summary.renderedFiles.emplace(*position, path);
    }
}
