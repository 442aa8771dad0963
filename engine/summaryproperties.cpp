// A message's properties as the texts and times of its summary.
#include "summaryproperties.h"

#include "filetime.h"
#include "mapitags.h"
#include "proptext.h"
#include "recordvalues.h"
#include "summarytext.h"
#include "textcodec.h"

namespace {

// A `named` lookup searches the message's named properties through FindUserProperty, any other the
// plain property list through FindProperty, for the same type and id.
const variableLength* Lookup(const TNEFStruct& message, std::uint32_t type, std::uint32_t id, bool named)
{
    return named ? FindUserProperty(message, type, id) : FindProperty(message, type, id);
}

// The PT_UNICODE form wins when both are present. A value that is present but empty gives an empty
// string, not nothing, so callers can tell an empty property from a missing one.
std::optional<std::string> FindText(const TNEFStruct& message, std::uint32_t id, bool named)
{
    if (const variableLength* wide = Lookup(message, PT_UNICODE, id, named)) {
        return SanitizeUtf8(ValueText(wide));
    }
    if (const variableLength* narrow = Lookup(message, PT_STRING8, id, named)) {
        return DecodeMessageText(ValueText(narrow), MessageCodePage(message));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> FindSummaryText(const TNEFStruct& message, std::uint32_t id, bool named)
{
    // Only a text that was found gets the summary treatment; an absent one stays nothing.
    std::optional<std::string> text = FindText(message, id, named);
    if (text) {
        *text = MakeSummaryText(*text);
    }
    return text;
}

std::optional<std::string> FindWholeText(const TNEFStruct& message, std::uint32_t id)
{
    return FindText(message, id, false);
}

std::optional<std::string> FindSmtpAddress(
    const TNEFStruct& message, std::initializer_list<std::uint32_t> ids)
{
    // The given ids are tried in order. A present but empty address counts as missing, so the
    // search moves on to the next id instead of stopping.
    for (const std::uint32_t id : ids) {
        if (std::optional<std::string> address = FindSummaryText(message, id); address && !address->empty()) {
            return address;
        }
    }
    std::optional<std::string> address = FindSummaryText(message, mapi_tags::kPidTagSmtpAddress);
    return address && !address->empty() ? address : std::nullopt;
}

std::optional<MessageTime> FindFileTime(const TNEFStruct& message, std::uint32_t id, bool named)
{
    dtr date {};
    if (!ReadFileTime(Lookup(message, PT_SYSTIME, id, named), date)) {
        return std::nullopt;
    }
    // The calendar fields come from the same conversion as attribute dates; only the UTC mark
    // differs, since AttributeTime leaves it false.
    MessageTime time = *AttributeTime(date);
    time.utc = true;
    return time;
}

std::optional<MessageTime> AttributeTime(const dtr& date)
{
    // Year 0 is the only test for absence; other zero fields, such as month 0, are kept as they
    // are.
    if (date.wYear == 0) {
        return std::nullopt;
    }
    return MessageTime { date.wYear, date.wMonth, date.wDay, date.wHour, date.wMinute, date.wSecond, false };
}
