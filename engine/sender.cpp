// Who sent a message: the sender properties, the attFrom triple, and the SMTP addresses that stand
// in for an Exchange directory name.
#include "sender.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "mapitags.h"
#include "messagerecord.h"
#include "recordvalues.h"
#include "summaryproperties.h"
#include "summarytext.h"
#include "textcodec.h"
#include "transportheaders.h"

using namespace mapi_tags;

namespace {

// "Display name <address>" parts of the attFrom triple (MS-OXTNEF 2.1.3.3.8): a 2-byte id, 2-byte
// size of the rest, 2-byte name size, 2-byte address size, then the name and the address, each
// zero-terminated.
void ReadFromTriple(const TNEFStruct& message, std::string& name, std::string& address)
{
    const ByteSpan bytes = ValueBytes(&message.from);
    if (bytes.size() < 8) {
        return;
    }
    const std::size_t nameSize = *ReadU16(bytes, 4);
    const std::size_t addressSize = *ReadU16(bytes, 6);
    const ByteSpan rest = bytes.subspan(8);
    const auto textOf = [&](ByteSpan part) {
        const std::string_view raw(reinterpret_cast<const char*>(part.data()), part.size());
        return MakeSummaryText(DecodeMessageText(raw.substr(0, raw.find('\0')), MessageCodePage(message)));
    };
    const ByteSpan namePart = rest.first(std::min(nameSize, rest.size()));
    name = textOf(namePart);
    const ByteSpan afterName = rest.subspan(namePart.size());
    address = textOf(afterName.first(std::min(addressSize, afterName.size())));
}

// Splits an address type such as "SMTP:" or "EX:" off the front of an address.
std::string TakeAddressType(std::string& address)
{
    const std::size_t colon = address.find(':');
    if (colon != std::string::npos && colon > 0 && colon <= 8
        && std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon),
            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
        std::string type = address.substr(0, colon);
        address.erase(0, colon + 1);
        return type;
    }
    return {};
}

// The From address of the message's own transport headers, as summary text.
std::optional<std::string> HeaderFromAddress(const TNEFStruct& message)
{
    const std::vector<HeaderMailbox> from = TransportHeaderMailboxes(message, "From");
    if (from.empty()) {
        return std::nullopt;
    }
    return MakeSummaryText(from.front().address);
}

} // namespace

SenderFacts ReadSender(const TNEFStruct& message)
{
    SenderFacts sender;
    // The one the message was sent for, else the one who sent it, each name with its own address.
    std::optional<std::string> name = FindSummaryText(message, kPidTagSentRepresentingName);
    std::optional<std::string> address = FindSummaryText(message, kPidTagSentRepresentingEmailAddress);
    std::optional<std::string> type = FindSummaryText(message, kPidTagSentRepresentingAddressType);
    std::uint32_t smtpId = kPidTagSentRepresentingSmtpAddress;
    if (!name && !address) {
        name = FindSummaryText(message, kPidTagSenderName);
        address = FindSummaryText(message, kPidTagSenderEmailAddress);
        type = FindSummaryText(message, kPidTagSenderAddressType);
        smtpId = kPidTagSenderSmtpAddress;
    }
    if (name || address) {
        sender.name = name.value_or(std::string());
        sender.address = address.value_or(std::string());
    } else {
        ReadFromTriple(message, sender.name, sender.address);
    }
    std::string prefix = TakeAddressType(sender.address);
    const std::string addressType = type && !type->empty() ? *type : prefix;
    const bool directory = !sender.address.empty() && IsDirectoryAddress(addressType, sender.address);
    if (!sender.address.empty() && !directory) {
        return sender;
    }
    // An Exchange directory name is no e-mail address: it is kept as what it is, and the SMTP address
    // stands in, else the one the transport headers give; else none is shown.
    if (directory) {
        sender.addressType = addressType.empty() ? "EX" : addressType;
        sender.directoryAddress = std::move(sender.address);
    }
    std::optional<std::string> smtp = FindSmtpAddress(message, { smtpId });
    if (!smtp) {
        smtp = HeaderFromAddress(message);
    }
    sender.address = smtp.value_or(std::string());
    return sender;
}

const Recipient* AnsweredOrganizer(const MessageRecord& response)
{
    for (const Recipient& recipient : response.Recipients()) {
        if (recipient.type == Recipient::kTo && !recipient.address.empty()) {
            return &recipient;
        }
    }
    return nullptr;
}
