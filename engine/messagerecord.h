// The record every reader fills and the walk reads: one decoded message in libytnef's TNEFStruct,
// what a TNEF stream has no field for (how it names its class, its recipients), and the messages
// attached to it that its reader decoded, each with the attachment it came from. The record owns
// all of it and frees it the way it was made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "libytnef.h"
#include "messageclass.h"

// A recipient as the message holds it (MS-OXMSG 2.2.1: a recipient object storage).
struct Recipient {
    // PR_RECIPIENT_TYPE (MS-OXOMSG 2.2.3.1): kTo, kCc, 3 for Bcc; 0 when the recipient has none.
    static constexpr std::uint32_t kTo = 1;
    static constexpr std::uint32_t kCc = 2;
    std::uint32_t type = 0;
    // PR_DISPLAY_NAME up to its first zero byte: the 8-bit form's bytes, else the Unicode form as UTF-8.
    std::string name;
    // The recipient's SMTP address: PR_SMTP_ADDRESS, else PR_EMAIL_ADDRESS of type SMTP, else
    // the one the message's transport headers give it; empty when none does.
    std::string address;
};

class MessageRecord {
public:
    // Who made the values, which tells how they are freed: libytnef (TNEFFree), or the engine's own
    // TNEF reader and the readers that fill the record as it does (FreeOwnRecord).
    enum class Maker { Library, Engine };

    explicit MessageRecord(ClassNaming naming = ClassNaming::Tnef, Maker maker = Maker::Engine);
    MessageRecord(MessageRecord&& other) noexcept;
    MessageRecord& operator=(MessageRecord&& other) noexcept;
    ~MessageRecord();

    TNEFStruct& Fields() { return *m_fields; }
    const TNEFStruct& Fields() const { return *m_fields; }
    ClassNaming Naming() const { return m_naming; }

    // The recipients, in the order the message holds them; empty for a TNEF stream, whose recipient
    // table the readers do not keep.
    const std::vector<Recipient>& Recipients() const { return m_recipients; }
    void AddRecipient(Recipient recipient) { m_recipients.push_back(std::move(recipient)); }
    std::vector<Recipient>& Recipients() { return m_recipients; }
    // Whether a recipient of this type has a display name.
    bool HasNamedRecipient(std::uint32_t type) const;

    // The message that one of this record's attachments holds, as the reader decoded it (an
    // embedded message storage of an Outlook item); null when the reader decoded none for it.
    MessageRecord* AttachedMessage(const Attachment& attachment) const;
    // Keeps `message` as the message that `attachment`, one of this record's, holds.
    void AddAttachedMessage(const Attachment& attachment, std::unique_ptr<MessageRecord> message);

    // Frees the buffer of one of this record's values and leaves the value empty, once the walk has
    // no more use for its bytes (the payload of a nested TNEF stream, which its own record copied).
    void ReleaseValue(variableLength& value);
    // Marks one of this record's values as a view into bytes that outlive the record (an item read in
    // place from its carrier's bytes): it is let go, never freed.
    void KeepAsView(variableLength& value) { m_views.push_back(&value); }

    // Frees everything and starts again with an empty record whose values `maker` makes: for a
    // reader that reads a stream again after another reader's result was incomplete.
    void Clear(Maker maker);

private:
    // An attached message and its origin: the attachment of this record that held it.
    struct Attached {
        const Attachment* origin;
        std::unique_ptr<MessageRecord> message;
    };

    void Free();

    std::unique_ptr<TNEFStruct> m_fields;
    Maker m_maker;
    ClassNaming m_naming;
    std::vector<Recipient> m_recipients;
    std::vector<Attached> m_attached;
    std::vector<variableLength*> m_views; // values of m_fields' own
};

// The message's class, up to its first zero byte and never past the field.
std::string_view MessageClass(const TNEFStruct& message);
