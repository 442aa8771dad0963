// The hooks by which the walk of a conversion run gathers its message summaries.
#pragma once

#include <cstddef>
#include <string>

#include "message.h"
#include "outputfiles.h"

// Lives for the whole processing of one message: gathers its summary when made, and marks which
// output files that message registered (those registered while it is the innermost one alive).
class MessageSummaryScope {
public:
    MessageSummaryScope(const TNEFStruct& message, int depth);
    ~MessageSummaryScope();
    MessageSummaryScope(const MessageSummaryScope&) = delete;
    MessageSummaryScope& operator=(const MessageSummaryScope&) = delete;

    // Called after the body step and before the attachments: takes the RTF body file that this
    // message registered, else its best other body.
    void TakeBody(const TNEFStruct& message);

private:
    std::size_t m_index;
    const OutputFileEntry* m_headAtStart;
};

// Records the attached file at `path` under its content id (PR_ATTACH_CONTENT_ID) for the innermost
// message, so that its HTML body can show it.
void NoteAttachedFile(Attachment& attachment, const std::string& path);

// Bookkeeping of the walk: the innermost message alive (-1 for none), and its start and end.
int OpenMessageIndex();
void BeginMessage(int index);
void EndMessage();

// Bodies held in memory for one run are limited to this many bytes in all; the bodies of a crafted
// stream (highly compressed RTF in many attached messages) could otherwise fill the memory.
constexpr std::size_t kMaxHeldBodyBytes = 256u * 1024 * 1024;

// Takes `size` bytes from the run's budget for held bodies; false, taking nothing, when they do not fit.
bool ReserveBodyBytes(std::size_t size);
