// The meeting, task and contact blocks of a message summary.
#pragma once

#include <optional>
#include <string>

#include "messageclass.h"
#include "summary.h"
#include "libytnef.h"

// From the properties the event writer reads: start, end, location, organizer, attendees, recurrence.
MeetingSummary SummarizeMeeting(const TNEFStruct& message);
// A meeting response's response, responder (the sender as gathered) and comment, added to its
// meeting block.
void AddMeetingResponse(const TNEFStruct& message, MeetingResponse response, const std::string& senderName,
    const std::string& senderAddress, MeetingSummary& meeting);
// Start and due dates, status and percent complete.
TaskSummary SummarizeTask(const TNEFStruct& message);
// Name, e-mail addresses and telephone numbers, from the properties the vCard writer reads.
ContactSummary SummarizeContact(const TNEFStruct& message);
