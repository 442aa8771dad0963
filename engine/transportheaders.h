// The mailboxes an item's own transport headers name (PR_TRANSPORT_MESSAGE_HEADERS, an RFC 5322
// header block): the SMTP addresses that stand in for Exchange directory names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "libytnef.h"

// One mailbox of an address field: its display name as written (unquoted; encoded words left as
// they are) and its address (local part @ domain).
struct HeaderMailbox {
    std::string name;
    std::string address;
};

// The mailboxes of the first field called `field` (any case) in the header block, its folded lines
// joined; empty when there is none. Only the header section is read (up to its first empty line),
// within fixed bounds; entries without an '@' in their address are left out.
std::vector<HeaderMailbox> HeaderMailboxes(std::string_view headers, std::string_view field);

// The same for the message's own PR_TRANSPORT_MESSAGE_HEADERS (0x007D); empty when it has none.
std::vector<HeaderMailbox> TransportHeaderMailboxes(const TNEFStruct& message, std::string_view field);
