// The hooks by which the walk of a conversion run gathers its message summaries.
#pragma once

#include <cstddef>
#include <string>

#include "conversionrun.h"
#include "nativebody.h"

class MessageRecord; // messagerecord.h
struct Attachment; // libytnef.h

// Lives for the whole processing of one message: gathers its summary when made, and makes it the
// run's innermost open message, which the files registered meanwhile belong to.
class MessageSummaryScope {
public:
    MessageSummaryScope(ConversionRun& run, const MessageRecord& message, int depth);
    ~MessageSummaryScope();
    MessageSummaryScope(const MessageSummaryScope&) = delete;
    MessageSummaryScope& operator=(const MessageSummaryScope&) = delete;

    // Called after the body step and before the attachments: takes the RTF body file that this
    // message registered, else its body in the form `shown` (ShownBodyForm), else in another form.
    void TakeBody(const MessageRecord& message, NativeBody shown);

private:
    // The RTF body when it fits the run's held-body budget; false to look for another body.
    bool TakeRtfBody(const MessageRecord& message, MessageBody& body);
    void NoteBodyLeftOut(std::size_t size);

    ConversionRun& m_run;
    std::size_t m_index;
    std::size_t m_filesAtStart;
};

// Records the attached file at `path` under its content id (PR_ATTACH_CONTENT_ID) and its rendering
// position for the innermost message, so that its body can show it.
void NoteAttachedFile(
    ConversionRun& run, const MessageRecord& message, Attachment& attachment, const std::string& path);
