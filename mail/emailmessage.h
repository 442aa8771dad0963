// An e-mail as messages of a conversion run: its own headers, body and files around its TNEF parts.
#pragma once

#include "conversionrun.h"

typedef struct _GMimeMessage GMimeMessage;

struct ParsedMail;

// Adds each message of `mail` to the run as a top message: From, To, Cc, Date and Subject decoded,
// its best body (the HTML or plain text of a multipart/alternative, in its declared charset), its
// other parts as files named the way attached files are, attached e-mails as attached messages, and
// the messages of each TNEF part as attached messages of the e-mail that carried it. Parts are
// decoded one at a time, as the walk meets them.
void ConvertEmails(ConversionRun& run, const ParsedMail& mail);

// Adds `message`, an e-mail attached to the run's open message (an .eml in an Outlook item), as a
// message that one carries, as an attached e-mail of an e-mail is. Its files are named after their
// parts inside the part of the run that holds the carrier, if any ("section 2, section 1.1").
void ConvertAttachedEmail(ConversionRun& run, GMimeMessage* message);
