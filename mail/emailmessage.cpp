// The walk of an e-mail's tree: a summary from its headers, its body, its files, attached e-mails and
// TNEF parts, each part decoded only when met.
#include "emailmessage.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "convert.h"
#include "datezone.h"
#include "embeddeditems.h"
#include "messagereader.h"
#include "naming.h"
#include "parsedmail.h"
#include "producedfile.h"
#include "signatures.h"
#include "summarytext.h"
#include "textcodec.h"

namespace {

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<char, GFree>;

struct DateTimeUnref {
    void operator()(GDateTime* date) const { g_date_time_unref(date); }
};

std::string SummaryText(const char* text)
{
    return text == nullptr ? std::string() : MakeSummaryText(SanitizeUtf8(text));
}

// Each address as its owner wrote it ("Name <address>"), RFC 2047 words decoded, joined by "; ".
std::string AddressesText(InternetAddressList* list)
{
    std::string text;
    const int count = list != nullptr ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count && text.size() <= kMaxSummaryText; ++i) {
        const GText one(
            internet_address_to_string(internet_address_list_get_address(list, i), nullptr, FALSE));
        if (one && *one != '\0') {
            text += (text.empty() ? "" : "; ") + std::string(one.get());
        }
    }
    return MakeSummaryText(SanitizeUtf8(text));
}

void TakeSender(GMimeMessage* message, MessageSummary& summary)
{
    InternetAddressList* from = g_mime_message_get_from(message);
    if (from == nullptr || internet_address_list_length(from) < 1) {
        return;
    }
    InternetAddress* first = internet_address_list_get_address(from, 0);
    if (INTERNET_ADDRESS_IS_MAILBOX(first)) {
        summary.senderName = SummaryText(internet_address_get_name(first));
        summary.senderAddress
            = SummaryText(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first)));
    } else {
        summary.senderName = AddressesText(from);
    }
}

std::optional<MessageTime> DateOf(GMimeMessage* message)
{
    // GMime reads the obsolete zone names in capitals only, and the military letters with RFC 822's
    // offsets; given as numbers, they are read as RFC 5322 4.3 says.
    const char* field = g_mime_object_get_header(GMIME_OBJECT(message), "Date");
    const std::optional<std::string> numeric = field != nullptr ? WithNumericZone(field) : std::nullopt;
    std::unique_ptr<GDateTime, DateTimeUnref> decoded(
        numeric ? g_mime_utils_header_decode_date(numeric->c_str()) : nullptr);
    GDateTime* date = numeric ? decoded.get() : g_mime_message_get_date(message);
    if (date == nullptr) {
        return std::nullopt;
    }
    GDateTime* utc = g_date_time_to_utc(date);
    if (utc == nullptr) {
        return std::nullopt;
    }
    const MessageTime time { g_date_time_get_year(utc), g_date_time_get_month(utc),
        g_date_time_get_day_of_month(utc), g_date_time_get_hour(utc), g_date_time_get_minute(utc),
        g_date_time_get_second(utc), true };
    g_date_time_unref(utc);
    return time;
}

bool IsType(GMimeObject* object, const char* type, const char* subtype)
{
    GMimeContentType* contentType = g_mime_object_get_content_type(object);
    return contentType != nullptr && g_mime_content_type_is_type(contentType, type, subtype);
}

// A Content-Type field that is no "type/subtype" ("text", "multipart"): GMime reads it as
// application/octet-stream, where RFC 2045 5.2 reads it as text/plain; charset=us-ascii.
bool HasInvalidContentType(GMimeObject* object)
{
    const char* value = g_mime_object_get_header(object, "Content-Type");
    if (value == nullptr) {
        return false;
    }
    const std::string_view field(value);
    const std::string_view media = field.substr(0, std::min(field.find(';'), field.size()));
    const std::size_t slash = media.find('/');
    return slash == std::string_view::npos
        || media.find_first_not_of(" \t\r\n", slash + 1) == std::string_view::npos;
}

bool IsPlainText(GMimeObject* object)
{
    return IsType(object, "text", "plain") || (GMIME_IS_PART(object) && HasInvalidContentType(object));
}

// A text part that may be a body: plain text or HTML, not an attachment.
bool IsTextNotAttached(GMimeObject* object)
{
    if (!GMIME_IS_TEXT_PART(object)) {
        return false;
    }
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    if (disposition != nullptr && g_mime_content_disposition_is_attachment(disposition)) {
        return false;
    }
    return IsPlainText(object) || IsType(object, "text", "html");
}

// A text part that is a body rather than a file: plain text or HTML, unnamed, not an attachment.
bool IsBodyText(GMimeObject* object)
{
    return IsTextNotAttached(object) && g_mime_part_get_filename(GMIME_PART(object)) == nullptr;
}

// The root of a multipart/related (RFC 2387 3.2): the part whose Content-ID its `start` parameter
// names, else the first; null when it has no parts.
GMimeObject* RelatedRoot(GMimeMultipart* related)
{
    const int count = g_mime_multipart_get_count(related);
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(related));
    const char* start = type != nullptr ? g_mime_content_type_get_parameter(type, "start") : nullptr;
    if (start != nullptr) {
        std::string_view id(start);
        while (!id.empty() && (id.front() == '<' || id.front() == ' ')) {
            id.remove_prefix(1);
        }
        while (!id.empty() && (id.back() == '>' || id.back() == ' ')) {
            id.remove_suffix(1);
        }
        for (int i = 0; i < count && !id.empty(); ++i) {
            GMimeObject* part = g_mime_multipart_get_part(related, i);
            const char* contentId = g_mime_object_get_content_id(part);
            if (contentId != nullptr && id == contentId) {
                return part;
            }
        }
    }
    return count > 0 ? g_mime_multipart_get_part(related, 0) : nullptr;
}

// The part that is the e-mail's body: the first part of a mixed or signed multipart (and of one of a
// subtype not known, as RFC 2046 5.1.3 reads it), the root of a related one, named or not; of an
// alternative the HTML, else the plain text, the later the better as RFC 2046 orders them. A multipart
// whose boundary never comes holds its text alone: that text is the body.
GMimeObject* FindBody(GMimeObject* object)
{
    if (IsBodyText(object)) {
        return object;
    }
    if (!GMIME_IS_MULTIPART(object) || GMIME_IS_MULTIPART_ENCRYPTED(object)) {
        return nullptr;
    }
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    if (count == 0) {
        const char* text = g_mime_multipart_get_prologue(multipart);
        const bool any = text != nullptr
            && std::string_view(text).find_first_not_of(" \t\r\n") != std::string_view::npos;
        return any ? object : nullptr;
    }
    if (IsType(object, "multipart", "related")) {
        GMimeObject* root = RelatedRoot(multipart);
        return root != nullptr && IsTextNotAttached(root) ? root : FindBody(root);
    }
    if (!IsType(object, "multipart", "alternative")) {
        return FindBody(g_mime_multipart_get_part(multipart, 0));
    }
    GMimeObject* plain = nullptr;
    for (int i = count - 1; i >= 0; --i) {
        GMimeObject* candidate = FindBody(g_mime_multipart_get_part(multipart, i));
        if (candidate != nullptr && IsType(candidate, "text", "html")) {
            return candidate;
        }
        if (plain == nullptr) {
            plain = candidate;
        }
    }
    return plain;
}

// What an encrypted or opaque-signed e-mail's header block says instead of its content.
std::string SecurityNote(GMimeObject* root)
{
    if (root == nullptr) {
        return {};
    }
    if (GMIME_IS_MULTIPART_ENCRYPTED(root)) {
        return "encrypted (OpenPGP); not decrypted, its parts are listed as files";
    }
    if (IsType(root, "application", "pkcs7-mime") || IsType(root, "application", "x-pkcs7-mime")) {
        GMimeContentType* type = g_mime_object_get_content_type(root);
        const char* smime = g_mime_content_type_get_parameter(type, "smime-type");
        if (smime != nullptr && g_ascii_strcasecmp(smime, "signed-data") == 0) {
            return "signed (S/MIME) in a form not read here; the signed part is listed as a file";
        }
        return "encrypted (S/MIME); not decrypted, the part is listed as a file";
    }
    return {};
}

// The extension a nameless part's file gets from its type: "image/png" gives ".png".
std::string ExtensionOf(GMimeObject* object)
{
    if (HasInvalidContentType(object)) {
        return ".txt";
    }
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const char* subtype = type != nullptr ? g_mime_content_type_get_media_subtype(type) : nullptr;
    std::string extension;
    for (const char* c = subtype; c != nullptr && *c != '\0' && extension.size() < 16; ++c) {
        if (!g_ascii_isalnum(*c)) {
            return {};
        }
        extension.push_back(g_ascii_tolower(*c));
    }
    if (extension == "plain") {
        return ".txt";
    }
    return extension.empty() || extension == "octet" ? std::string() : "." + extension;
}

class EmailWalk {
public:
    EmailWalk(ConversionRun& run, const std::string& prefix)
        : m_run(run)
        , m_prefix(prefix)
    {
    }

    // One e-mail, top or attached (`origin`: where its message/rfc822 part sat; empty for the top).
    void AddEmail(GMimeMessage* message, const std::string& origin)
    {
        GMimeObject* root = g_mime_message_get_mime_part(message);
        MessageSummary summary;
        summary.messageClass = "message/rfc822";
        summary.subject = SummaryText(g_mime_message_get_subject(message));
        TakeSender(message, summary);
        summary.to = AddressesText(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO));
        summary.cc = AddressesText(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_CC));
        summary.sent = DateOf(message);
        summary.security = SecurityNote(root);
        Email email;
        email.body = root != nullptr && summary.security.empty() ? FindBody(root) : nullptr;
        email.index = m_run.BeginNewMessage(std::move(summary));
        if (email.body != nullptr) {
            TakeBody(email);
        }
        if (root != nullptr) {
            Visit(root, origin, email);
        }
        m_run.SetPart({});
        m_run.EndMessage();
    }

private:
    struct Email {
        int index = -1;
        GMimeObject* body = nullptr;
        int unnamed = 0; // files named for want of a name of their own
    };

    MessageSummary& SummaryOf(const Email& email)
    {
        return m_run.Summaries()[static_cast<std::size_t>(email.index)];
    }

    // The body as UTF-8, converted from its declared charset by GMime; a multipart's is its text
    // before the boundary that never came, in no declared charset.
    void TakeBody(const Email& email)
    {
        const GText text(GMIME_IS_MULTIPART(email.body)
                ? g_strdup(g_mime_multipart_get_prologue(GMIME_MULTIPART(email.body)))
                : g_mime_text_part_get_text(GMIME_TEXT_PART(email.body)));
        if (!text) {
            return;
        }
        std::string utf8 = SanitizeUtf8(text.get());
        if (!m_run.ReserveBodyBytes(utf8.size())) {
            m_run.AddWarning("The body of message " + std::to_string(email.index) + " ("
                + std::to_string(utf8.size())
                + " bytes) is left out: the bodies of this file would take more than "
                + std::to_string(m_run.Settings().heldBodyBudget) + " bytes.");
            return;
        }
        MessageBody& body = SummaryOf(email).body;
        body.form = IsType(email.body, "text", "html") ? BodyForm::Html : BodyForm::Text;
        body.text = std::move(utf8);
    }

    // Depth-first in the message's order; the scan has checked the caps on parts and depth.
    // `amongBodyForms`: the object is a part of the alternative that gives the body.
    void Visit(GMimeObject* object, const std::string& origin, Email& email, bool amongBodyForms = false)
    {
        if (m_run.StopRequested() || object == email.body) {
            return;
        }
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            const bool bodyForms
                = IsType(object, "multipart", "alternative") && FindBody(object) == email.body;
            for (int i = 0; i < count; ++i) {
                Visit(g_mime_multipart_get_part(multipart, i), ChildOrigin(origin, i), email, bodyForms);
            }
            return;
        }
        if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            if (inner != nullptr) {
                AddEmail(inner, origin.empty() ? "1" : origin);
                m_run.SetPart({});
            }
            return;
        }
        if (!GMIME_IS_PART(object)) {
            return;
        }
        GMimePart* part = GMIME_PART(object);
        if (IsTnefPart(part)) {
            AddTnefPart(part, origin, email);
        } else if (MayBeOutlookItem(part)) {
            AddOutlookItemOrFile(part, origin, email);
        } else if (!amongBodyForms || !IsBodyText(object)) {
            // Unnamed text among the body's alternatives is the body in another form; any other
            // (a second text part of a mixed e-mail, a list's footer) is a file, not lost.
            AddFile(part, origin, email);
        }
    }

    void AddTnefPart(GMimePart* part, const std::string& origin, const Email& email)
    {
        std::vector<std::uint8_t> bytes;
        // A part that cannot be decoded within its bound is passed over like a damaged stream.
        if (!DecodeContent(part, bytes)) {
            return;
        }
        m_run.SetPart(PartLabel(m_prefix, origin));
        const std::size_t first = m_run.Summaries().size();
        ConvertTnefBytes(m_run, ByteSpan(bytes.data(), bytes.size()));
        const char* name = g_mime_part_get_filename(part);
        if (first < m_run.Summaries().size() && m_run.Summaries()[first].parent == email.index) {
            m_run.Summaries()[first].carrier = SummaryText(name);
        }
    }

    // An Outlook item is an attached message of the e-mail, like a TNEF part's, and stays one of its
    // files too (to save or open elsewhere); else the part is only a file.
    void AddOutlookItemOrFile(GMimePart* part, const std::string& origin, Email& email)
    {
        std::vector<std::uint8_t> bytes;
        if (!DecodeContent(part, bytes)) {
            return;
        }
        WriteFile(part, origin, email, bytes);
        const EmbeddedItemReader* items = m_run.Settings().embeddedItems;
        if (!items || !StartsAsCompoundFile(ByteSpan(bytes.data(), bytes.size()))) {
            return;
        }
        m_run.SetPart(PartLabel(m_prefix, origin));
        const std::size_t first = m_run.Summaries().size();
        items->ConvertItem(m_run, ByteSpan(bytes.data(), bytes.size()));
        if (first < m_run.Summaries().size() && m_run.Summaries()[first].parent == email.index) {
            m_run.Summaries()[first].carrier = SummaryText(g_mime_part_get_filename(part));
        }
    }

    void AddFile(GMimePart* part, const std::string& origin, Email& email)
    {
        std::vector<std::uint8_t> bytes;
        if (DecodeContent(part, bytes)) {
            WriteFile(part, origin, email, bytes);
        }
    }

    void WriteFile(
        GMimePart* part, const std::string& origin, Email& email, const std::vector<std::uint8_t>& bytes)
    {
        const char* given = g_mime_part_get_filename(part);
        std::string sentName = given != nullptr ? SanitizeUtf8(given) : std::string();
        if (sentName.empty() || sentName == "." || sentName == "..") {
            sentName = "attachment" + std::to_string(++email.unnamed) + ExtensionOf(GMIME_OBJECT(part));
        }
        m_run.SetPart(PartLabel(m_prefix, origin));
        const std::string path = MakeOutputPath(m_run, sentName);
        if (path.empty()) {
            return;
        }
        if (!WriteProducedFile(m_run, path,
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), bytes.size(),
                ProducedKind::Listed, std::move(sentName))) {
            return;
        }
        // The HTML body shows it where it names its content id (cid:).
        const char* contentId = g_mime_object_get_content_id(GMIME_OBJECT(part));
        if (contentId != nullptr && *contentId != '\0'
            && std::string_view(contentId).size() <= kMaxSummaryText) {
            SummaryOf(email).contentFiles.emplace(contentId, path);
        }
    }

    ConversionRun& m_run;
    const std::string& m_prefix;
};

// The scan has checked every message against the caps; they are parsed again here, one at a time,
// each converted and let go before the next is read.
void ConvertMboxEmails(ConversionRun& run, int scannedFd)
{
    // A descriptor of the reader's own; the scan's stream reads with pread and no longer moves.
    const int fd = ::fcntl(scannedFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        run.AddWarning("The mbox could not be read again to convert its e-mails: "
            + std::generic_category().message(error) + ".");
        return;
    }
    MessageReader reader(fd, true);
    while (!run.StopRequested()) {
        GPtr<GMimeMessage> message;
        std::string prefix;
        const MessageReader::Step step = reader.Next(message, prefix, nullptr);
        if (step == MessageReader::Step::End) {
            return;
        }
        if (step == MessageReader::Step::TooComplex) {
            // Only a file changed since the scan gets here.
            run.AddWarning("The mbox changed while it was converted: the e-mail after the last one "
                           "converted is over the caps on parts, nesting or header lines; it and those "
                           "after it are left out.");
            return;
        }
        EmailWalk(run, prefix).AddEmail(message.get(), std::string());
    }
}

} // namespace

void ConvertEmails(ConversionRun& run, const ParsedMail& mail)
{
    for (std::size_t i = 0; i < mail.messages.size() && !run.StopRequested(); ++i) {
        EmailWalk(run, mail.prefixes[i]).AddEmail(mail.messages[i].get(), std::string());
    }
    if (mail.mbox && mail.stream) {
        ConvertMboxEmails(run, GMIME_STREAM_FS(mail.stream.get())->fd);
    }
}

void ConvertAttachedEmail(ConversionRun& run, GMimeMessage* message)
{
    const std::string outer = run.Part();
    const std::string prefix = outer.empty() ? std::string() : outer + ", ";
    EmailWalk(run, prefix).AddEmail(message, std::string());
    run.SetPart(outer);
}
