// Writing message bodies into the output folder.
#include "bodyfiles.h"

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "encapsulatedhtml.h"
#include "mapitags.h"
#include "messagerecord.h"
#include "naming.h"
#include "producedfile.h"
#include "recordvalues.h"
#include "rtfbody.h"
#include "textcodec.h"

namespace {

// Gives nullptr for any other form, which WriteExtraBodyFiles reads as "this body gets no file".
const char* ExtensionOf(BodyForm form)
{
    switch (form) {
    case BodyForm::Html:
        return ".html";
    case BodyForm::Text:
        return ".txt";
    case BodyForm::Rtf:
        return ".rtf";
    default:
        return nullptr;
    }
}

// A file name as a relative URL (RFC 3986): every byte but the unreserved ones percent-encoded.
std::string PercentEncoded(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII letters, digits and "-._~" pass; any other byte becomes "%" and two uppercase
        // hex digits, e.g. a space becomes "%20".
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded.push_back(c);
        } else {
            encoded += { '%', kHex[byte >> 4], kHex[byte & 0xF] };
        }
    }
    return encoded;
}

// Turns each "%" followed by two hex digits into that byte, e.g. "a%20b" gives "a b"; a "%"
// without two hex digits after it is kept as it is.
std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// The HTML with every "cid:" reference (RFC 2392) to an extracted picture replaced by that file's
// name, which sits beside the HTML file, so that the saved page shows its pictures offline. Other
// references are left as they are.
std::string LinkContentFiles(std::string_view html, const std::map<std::string, std::string>& files)
{
    // With no extracted files no reference can match, so the HTML is returned unchanged.
    if (files.empty()) {
        return std::string(html);
    }
    std::string linked;
    std::size_t done = 0;
    for (std::size_t i = 0; i + 4 <= html.size(); ++i) {
        // Matches "cid:" in any letter case, but not when a letter or digit comes just before it,
        // so "acid:" is skipped.
        if ((i > 0 && std::isalnum(static_cast<unsigned char>(html[i - 1])))
            || std::tolower(static_cast<unsigned char>(html[i])) != 'c'
            || std::tolower(static_cast<unsigned char>(html[i + 1])) != 'i'
            || std::tolower(static_cast<unsigned char>(html[i + 2])) != 'd' || html[i + 3] != ':') {
            continue;
        }
        std::size_t end = i + 4;
        // The id runs up to the first quote, space, angle bracket, closing parenthesis, tab or
        // line break, or to the end of the text.
        while (end < html.size()
            && std::string_view("\"' <>)\t\r\n").find(html[end]) == std::string_view::npos) {
            ++end;
        }
        const std::string_view id = html.substr(i + 4, end - i - 4);
        auto found = files.find(std::string(id));
        if (found == files.end()) {
            // The id is looked up as written, then percent-decoded, so "cid:a%40b" finds the key
            // "a@b".
            found = files.find(PercentDecoded(id));
        }
        if (found == files.end()) {
            continue;
        }
        const std::string& path = found->second;
        // Only the name after the last '/' is kept, because the page sits beside the file.
        const std::size_t slash = path.rfind('/');
        linked.append(html.substr(done, i - done));
        linked += PercentEncoded(slash == std::string::npos ? path : path.substr(slash + 1));
        done = end;
        // done marks how far the HTML has been copied; i moves to end - 1 so that the loop's ++i
        // resumes just after the reference.
        i = end - 1;
    }
    linked.append(html.substr(done));
    return linked;
}

} // namespace

// Reads the compressed RTF property through HeldRtfText and writes its text as one body file. The
// file is named after the subject, decoded with the message's code page, or "untitled" when there
// is no subject. Nothing is written when the RTF text is empty or MakeOutputPath gives no path.
void WriteRtfBodyFile(ConversionRun& run, MessageRecord& record)
{
    TNEFStruct& message = record.Fields();
    const HeldRtfText rtf(run,
        MAPIFindProperty(
            &message.MapiProperties, mapi_tags::Tag(mapi_tags::kPtBinary, mapi_tags::kPidTagRtfCompressed)),
        "The RTF body file of message " + std::to_string(run.OpenMessage()));
    const std::string_view text = rtf.Text();
    if (text.empty()) {
        return;
    }
    // The run-wide body number is taken before the path is made, so a message whose path comes out
    // empty still uses up a number.
    const std::string tail = std::to_string(run.TakeBodyNumber()) + ".rtf";
    const std::string name = message.subject.data
        ? DecodeMessageText(ValueText(&message.subject), MessageCodePage(message))
        : std::string("untitled");
    const std::string path = MakeOutputPath(run, name, tail);
    if (path.empty()) {
        return;
    }
    WriteProducedFile(run, path, text, static_cast<std::uint64_t>(text.size()), ProducedKind::Body);
}

void WriteExtraBodyFiles(ConversionRun& run)
{
    for (std::size_t i = 0; i < run.Summaries().size(); ++i) {
        MessageBody& body = run.Summaries()[i].body;
        // A body that was written gets its path in body.file, so a repeated call skips it.
        if (ExtensionOf(body.form) == nullptr || !body.file.empty()) {
            continue;
        }
        // An RTF body made from HTML is written as the page it carries, like an HTML body.
        const std::optional<std::string> carried
            = body.form == BodyForm::Rtf ? EncapsulatedHtml(body.text) : std::nullopt;
        const BodyForm form = carried ? BodyForm::Html : body.form;
        const char* extension = ExtensionOf(form);
        const std::string& subject = run.Summaries()[i].subject;
        const std::string path
            = MakeOutputPath(run, subject.empty() ? "untitled" : subject, std::to_string(i) + extension);
        if (path.empty()) {
            continue;
        }
        std::string bytes = form == BodyForm::Html ? "\xEF\xBB\xBF" : "";
        // The pictures are files in the same folder as the page.
        bytes += form == BodyForm::Html
            ? LinkContentFiles(carried ? *carried : body.text, run.Summaries()[i].contentFiles)
            : body.text;
        // Written whole and registered for this message, or removed and recorded as a failure.
        run.BeginMessage(static_cast<int>(i));
        const bool written = WriteProducedFile(run, path, bytes, bytes.size(), ProducedKind::Body);
        run.EndMessage();
        // The path is recorded only on success, so a failed body stays without a file.
        if (written) {
            run.Summaries()[i].body.file = path;
        }
    }
}
