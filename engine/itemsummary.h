// The meeting, task and contact blocks of a message summary.
#pragma once

#include <optional>

#include "summary.h"
#include "libytnef.h"

// From the properties the event writer reads: start, end, location, organizer, attendees, recurrence.
MeetingSummary SummarizeMeeting(const TNEFStruct& message);
// Due date, status and percent complete.
TaskSummary SummarizeTask(const TNEFStruct& message);
// Name, e-mail addresses and telephone numbers, from the properties the vCard writer reads.
ContactSummary SummarizeContact(const TNEFStruct& message);
