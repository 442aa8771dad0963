// Who sent a message, as its summary shows it and its converted files name it.
#pragma once

#include <string>

#include "libytnef.h"

class MessageRecord;
struct Recipient;

// The sender as summary texts: a name and an e-mail address; an address that is none (an Exchange
// directory name) goes under `directoryAddress` with its type, and `address` is the SMTP address
// that stands in for it, or empty.
struct SenderFacts {
    std::string name;
    std::string address;
    std::string addressType;
    std::string directoryAddress;
};

// The one the message was sent for, else the one who sent it, else the attFrom triple. An
// Exchange directory name, or no address at all, is stood in for by the SMTP address properties
// (PR_SENT_REPRESENTING_SMTP_ADDRESS or PR_SENDER_SMTP_ADDRESS with the name, then PR_SMTP_ADDRESS),
// else by the From address of the message's own transport headers.
SenderFacts ReadSender(const TNEFStruct& message);

// The organizer a meeting response answers: its first To recipient with an SMTP address; null when
// it has none (a TNEF stream keeps no recipients). The response's own sender is the responder.
const Recipient* AnsweredOrganizer(const MessageRecord& response);
