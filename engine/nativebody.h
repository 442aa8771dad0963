// The form a message's body was written in, which is the form shown (and written) when it is there.
#pragma once

class ConversionRun;
class MessageRecord;

enum class NativeBody { Rtf, Html, Text };

// The body form to show first: the one PR_NATIVE_BODY_INFO names (MS-OXPROPS PidTagNativeBody: 1 plain
// text, 2 RTF, 3 HTML) when the message holds a body of that form; else, for an Outlook item that holds
// HTML, HTML when its RTF was made from it (\fromhtml, MS-OXRTFEX); else RTF, the form the walk
// has always taken first (then HTML, then plain text).
NativeBody ShownBodyForm(ConversionRun& run, const MessageRecord& record);
