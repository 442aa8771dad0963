// The address fields of transport headers as RFC 5322 writes them: names, quoting, comments,
// folding, groups, and what lies outside the header section.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "transportheaders.h"

namespace {

using Mailboxes = std::vector<std::pair<std::string, std::string>>;

// Flattens the mailboxes found for one field into (name, address) pairs, so a whole list compares
// with a single EXPECT_EQ and prints in full on failure.
Mailboxes Read(const std::string& headers, const char* field)
{
    Mailboxes out;
    for (const HeaderMailbox& mailbox : HeaderMailboxes(headers, field)) {
        out.emplace_back(mailbox.name, mailbox.address);
    }
    return out;
}

} // namespace

TEST(TransportHeaders, AddressFields)
{
    // Each row names itself in `what` and gives the header text, the field to look up and the
    // pairs it must yield. An empty `expected` covers several cases: no field of that exact name,
    // a field only after the blank line that ends the header section, a group with no addresses,
    // and a field cut off inside an open quote. An angle left open at the end still yields its
    // mailbox.
    const struct {
        const char* what;
        std::string headers;
        const char* field;
        Mailboxes expected;
    } cases[] = {
        { "a quoted name holding a comma", "Received: by x\r\nFrom: \"Surname, Name\" <name@example.com>\r\n",
            "From", { { "Surname, Name", "name@example.com" } } },
        { "a field name in any case, line feeds alone", "from: Ann <ann@example.com>\n", "From",
            { { "Ann", "ann@example.com" } } },
        { "a folded field",
            "To: Ann <ann@example.com>,\r\n\tBen\r\n <ben@example.com>\r\nCc: x@example.com\r\n", "To",
            { { "Ann", "ann@example.com" }, { "Ben", "ben@example.com" } } },
        { "bare addresses and comments", "Cc: cy@example.com (Cy, home), dee@example.com\r\n", "Cc",
            { { "", "cy@example.com" }, { "", "dee@example.com" } } },
        { "a group", "To: team: a@example.com, B <b@example.com>;, c@example.com\r\n", "To",
            { { "", "a@example.com" }, { "B", "b@example.com" }, { "", "c@example.com" } } },
        { "a route before the address", "From: Old <@relay.example:old@example.com>\r\n", "From",
            { { "Old", "old@example.com" } } },
        { "an encoded word is kept as written", "From: =?utf-8?q?Z=C3=B6e?= <zoe@example.com>\r\n", "From",
            { { "=?utf-8?q?Z=C3=B6e?=", "zoe@example.com" } } },
        { "another field of a like name is not the one",
            "Resent-From: r@example.com\r\nX-From: x@example.com\r\n", "From", {} },
        { "the first field of the name only", "From: a@example.com\r\nFrom: b@example.com\r\n", "From",
            { { "", "a@example.com" } } },
        { "nothing after the header section", "Subject: hi\r\n\r\nFrom: body@example.com\r\n", "From", {} },
        { "entries without an address left out", "To: undisclosed-recipients:;\r\n", "To", {} },
        { "a field cut short", "From: \"Ann <ann@example.com", "From", {} },
        { "an angle left open", "From: Ann <ann@example.com", "From", { { "Ann", "ann@example.com" } } },
    };
    // The rows run in one test, so SCOPED_TRACE attaches the row's description to any failing
    // expectation and points at the row that broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.headers, c.field), c.expected);
    }
}
