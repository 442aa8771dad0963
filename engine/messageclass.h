// Message classes: which converter a class chooses, and which summary block it gets.
#pragma once

#include <string_view>

enum class ItemKind { Other, Contact, Task, Appointment };

// How a record names its message class: as a TNEF stream's attMessageClass, which calls ordinary
// mail "IPM.Microsoft Mail.Note" (MS-OXTNEF 2.1.3.3.3), or as an Outlook item's PR_MESSAGE_CLASS,
// which calls it "IPM.Note" (MS-OXCMSG 2.2.1.3).
enum class ClassNaming { Tnef, Mapi };

// Whether the class is ordinary mail, whose RTF body is written as a file: exactly
// "IPM.Microsoft Mail.Note" in a TNEF stream; "IPM.Note", "IPM" or that TNEF name in an Outlook item.
bool IsOrdinaryMail(std::string_view messageClass, ClassNaming naming);

// Whether the class is that of a clear-signed item, "IPM.Note.SMIME.MultipartSigned" without case: its
// one attachment holds the multipart/signed MIME entity, the e-mail as it was signed (MS-OXOSMIME).
bool IsClearSignedItem(std::string_view messageClass);

// Whether a MIME content type names an e-mail: "message/rfc822" without case, parameters aside.
bool IsEmailContentType(std::string_view contentType);

// The converter of a class: exactly "IPM.Contact", "IPM.Task" or "IPM.Appointment", with case.
ItemKind ConvertedKind(std::string_view messageClass);

// Whether a meeting class (named property 0x0024, the class of the item a meeting message is about)
// makes a message of any class an appointment for the event writer too: exactly "IPM.Appointment".
bool NamesAppointment(std::string_view meetingClass);

// The summary block of a class. Summaries differ from the converters on purpose: they match without
// case and take derived classes too ("IPM.Contact.Custom", "ipm.task"), the meeting messages
// ("IPM.Schedule.Meeting.*") as appointments and task requests ("IPM.TaskRequest.*") as tasks, since
// a summary describes what a message is about even where no file is written for it; the meeting
// messages of a TNEF stream ("IPM.Microsoft Schedule.*", MS-OXTNEF 2.1.3.3.3) so too. A meeting class
// naming an appointment makes an appointment here before any other kind.
ItemKind SummaryKind(std::string_view messageClass, std::string_view meetingClass = {});

enum class MeetingResponse { None, Accepted, Tentative, Declined };

// The response a meeting response class carries: IPM.Schedule.Meeting.Resp.Pos, .Tent or .Neg
// (MS-OXOCAL 2.2.6.1), or a TNEF stream's IPM.Microsoft Schedule.MtgRespP, .MtgRespA or .MtgRespN
// (MS-OXTNEF 2.1.3.3.3), without case, derived classes included.
MeetingResponse ResponseOfClass(std::string_view messageClass);
