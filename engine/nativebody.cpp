// Choosing the body form to show: the one the message was written in.
#include "nativebody.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"
#include "conversionrun.h"
#include "mapitags.h"
#include "messagerecord.h"
#include "proptext.h"
#include "recordvalues.h"
#include "rtfbody.h"

using namespace mapi_tags;

namespace {

// PidTagNativeBody values (MS-OXPROPS).
constexpr std::uint32_t kNativePlain = 1;
constexpr std::uint32_t kNativeRtf = 2;
constexpr std::uint32_t kNativeHtml = 3;
// \fromhtml stands in the RTF header, before the first group (MS-OXRTFEX); it is looked for this far
// at most.
constexpr std::size_t kRtfHeaderBytes = 1024;

bool HoldsHtml(const TNEFStruct& message)
{
    return IsValueFilled(FindProperty(message, PT_UNICODE, kPidTagHtml))
        || IsValueFilled(FindProperty(message, PT_BINARY, kPidTagHtml))
        || IsValueFilled(FindProperty(message, PT_STRING8, kPidTagHtml));
}

bool HoldsText(const TNEFStruct& message)
{
    return IsTextFilled(FindTextProperty(message, kPidTagBody)) || !ValueText(&message.body).empty();
}

// Whether the RTF header carries \fromhtml: the RTF encapsulates an HTML original (MS-OXRTFEX).
bool IsRtfFromHtml(ConversionRun& run, const MessageRecord& record)
{
    const TNEFStruct& message = record.Fields();
    const HeldRtfText rtf(run,
        const_cast<variableLength*>(FindProperty(message, PT_BINARY, kPidTagRtfCompressed)),
        "The body of message " + std::to_string(run.OpenMessage()));
    std::string_view header = rtf.Text().substr(0, kRtfHeaderBytes);
    header = header.substr(0, header.find('{', 1));
    constexpr std::string_view kWord = "\\fromhtml";
    for (std::size_t at = header.find(kWord); at != std::string_view::npos; at = header.find(kWord, at + 1)) {
        const std::size_t end = at + kWord.size();
        const bool wordEnds = end == header.size() || !((header[end] >= 'a' && header[end] <= 'z'));
        if (wordEnds && (at == 0 || header[at - 1] != '\\')) {
            return true;
        }
    }
    return false;
}

} // namespace

NativeBody ShownBodyForm(ConversionRun& run, const MessageRecord& record)
{
    const TNEFStruct& message = record.Fields();
    const std::optional<std::uint32_t> native
        = ReadU32(ValueBytes(FindProperty(message, PT_LONG, kPidTagNativeBody)));
    if (native == kNativeHtml && HoldsHtml(message)) {
        return NativeBody::Html;
    }
    if (native == kNativePlain && HoldsText(message)) {
        return NativeBody::Text;
    }
    if (native == kNativeRtf || native == kNativeHtml || native == kNativePlain) {
        return NativeBody::Rtf;
    }
    // A TNEF stream's RTF is taken as it always was; an Outlook item holding both says by its RTF.
    if (record.Naming() == ClassNaming::Mapi && HoldsHtml(message) && IsRtfFromHtml(run, record)) {
        return NativeBody::Html;
    }
    return NativeBody::Rtf;
}
