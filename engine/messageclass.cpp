// Message class matching for the converters (exact) and the summaries (by prefix, without case).
#include "messageclass.h"

#include <algorithm>

namespace {

char LowerAscii(char c)
{
    // Lowers only the ASCII letters A to Z; every other byte, including each byte of a multi-byte
    // UTF-8 character, passes unchanged, so case is ignored only for ASCII.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, so std::equal never reads past the end of `b`; "ipm.note" and
    // "IPM.Note" compare equal, "IPM.Note" and "IPM.Note." do not.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return LowerAscii(x) == LowerAscii(y);
    });
}

// Whether the class is `base` or one of its derived classes ("base.something"), without case.
bool IsClassOf(std::string_view messageClass, std::string_view base)
{
    // substr clamps to the class's length, so a class shorter than `base` just fails the compare.
    // The dot check keeps siblings apart: for base "IPM.Task", "IPM.Task.X" has '.' at index 8 and
    // matches, while "IPM.TaskRequest" has 'R' there and does not.
    return EqualsIgnoringAsciiCase(messageClass.substr(0, base.size()), base)
        && (messageClass.size() == base.size() || messageClass[base.size()] == '.');
}

} // namespace

bool IsOrdinaryMail(std::string_view messageClass, ClassNaming naming)
{
    constexpr std::string_view kTnefNote = "IPM.Microsoft Mail.Note";
    if (naming == ClassNaming::Tnef) {
        // A TNEF stream counts only the exact TNEF name, with case, so "IPM.Note" in a stream is
        // not ordinary mail here.
        return messageClass == kTnefNote;
    }
    return messageClass == "IPM.Note" || messageClass == "IPM" || messageClass == kTnefNote;
}

bool IsClearSignedItem(std::string_view messageClass)
{
    return EqualsIgnoringAsciiCase(messageClass, "IPM.Note.SMIME.MultipartSigned");
}

bool IsEmailContentType(std::string_view contentType)
{
    // With no ';', find gives npos and substr keeps the whole text. "message/rfc822 ; x=y" becomes
    // "message/rfc822 " and the loop trims it to "message/rfc822"; leading blanks are not trimmed.
    contentType = contentType.substr(0, contentType.find(';'));
    while (!contentType.empty() && (contentType.back() == ' ' || contentType.back() == '\t')) {
        contentType.remove_suffix(1);
    }
    return EqualsIgnoringAsciiCase(contentType, "message/rfc822");
}

ItemKind ConvertedKind(std::string_view messageClass)
{
    if (messageClass == "IPM.Contact") {
        return ItemKind::Contact;
    }
    if (messageClass == "IPM.Task") {
        return ItemKind::Task;
    }
    if (messageClass == "IPM.Appointment") {
        return ItemKind::Appointment;
    }
    return ItemKind::Other;
}

bool NamesAppointment(std::string_view meetingClass)
{
    return meetingClass == "IPM.Appointment";
}

ItemKind SummaryKind(std::string_view messageClass, std::string_view meetingClass)
{
    // Appointments are tested first, so a meeting class of "IPM.Appointment" wins even over a
    // class such as "IPM.Task".
    if (IsClassOf(messageClass, "IPM.Appointment") || IsClassOf(messageClass, "IPM.Schedule.Meeting")
        || IsClassOf(messageClass, "IPM.Microsoft Schedule") || NamesAppointment(meetingClass)) {
        return ItemKind::Appointment;
    }
    if (IsClassOf(messageClass, "IPM.Task") || IsClassOf(messageClass, "IPM.TaskRequest")) {
        return ItemKind::Task;
    }
    if (IsClassOf(messageClass, "IPM.Contact")) {
        return ItemKind::Contact;
    }
    return ItemKind::Other;
}

MeetingResponse ResponseOfClass(std::string_view messageClass)
{
    // Derived classes match ("...Resp.Pos.X"), but a longer word such as "...Resp.Positive" does
    // not.
    if (IsClassOf(messageClass, "IPM.Schedule.Meeting.Resp.Pos")
        || IsClassOf(messageClass, "IPM.Microsoft Schedule.MtgRespP")) {
        return MeetingResponse::Accepted;
    }
    if (IsClassOf(messageClass, "IPM.Schedule.Meeting.Resp.Tent")
        || IsClassOf(messageClass, "IPM.Microsoft Schedule.MtgRespA")) {
        return MeetingResponse::Tentative;
    }
    if (IsClassOf(messageClass, "IPM.Schedule.Meeting.Resp.Neg")
        || IsClassOf(messageClass, "IPM.Microsoft Schedule.MtgRespN")) {
        return MeetingResponse::Declined;
    }
    return MeetingResponse::None;
}
