// Writing message bodies into the output folder.
#include "bodyfiles.h"

#include <string>
#include <string_view>

#include "mapitags.h"
#include "message.h"
#include "naming.h"
#include "producedfile.h"
#include "rtfbody.h"
#include "textcodec.h"

namespace {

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

} // namespace

void WriteRtfBodyFile(ConversionRun& run, TNEFStruct& message)
{
    const RtfText rtf = DecompressRtfBody(MAPIFindProperty(
        &message.MapiProperties, mapi_tags::Tag(mapi_tags::kPtBinary, mapi_tags::kPidTagRtfCompressed)));
    if (!rtf.data) {
        return;
    }
    const std::string tail = std::to_string(run.TakeBodyNumber()) + ".rtf";
    const std::string name = message.subject.data
        ? DecodeMessageText(ValueText(&message.subject), MessageCodePage(message))
        : std::string("untitled");
    const std::string path = MakeOutputPath(run, name, tail);
    if (path.empty()) {
        return;
    }
    const std::string_view text(
        reinterpret_cast<const char*>(rtf.data.get()), static_cast<std::size_t>(rtf.size));
    WriteProducedFile(run, path, text, static_cast<std::uint64_t>(rtf.size), ProducedKind::Body);
}

void WriteExtraBodyFiles(ConversionRun& run)
{
    for (std::size_t i = 0; i < run.Summaries().size(); ++i) {
        MessageBody& body = run.Summaries()[i].body;
        const char* extension = ExtensionOf(body.form);
        if (extension == nullptr || !body.file.empty()) {
            continue;
        }
        const std::string& subject = run.Summaries()[i].subject;
        const std::string path
            = MakeOutputPath(run, subject.empty() ? "untitled" : subject, std::to_string(i) + extension);
        if (path.empty()) {
            continue;
        }
        std::string bytes = body.form == BodyForm::Html ? "\xEF\xBB\xBF" : "";
        bytes += body.text;
        // Written whole and registered for this message, or removed and recorded as a failure.
        run.BeginMessage(static_cast<int>(i));
        const bool written = WriteProducedFile(run, path, bytes, bytes.size(), ProducedKind::Body);
        run.EndMessage();
        if (written) {
            run.Summaries()[i].body.file = path;
        }
    }
}
