// The record of one decoded message: its fields, recipients and attached messages, and their freeing.
#include "messagerecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tnefreader.h"

MessageRecord::MessageRecord(ClassNaming naming, Maker maker)
    : m_fields(std::make_unique<TNEFStruct>())
    , m_maker(maker)
    , m_naming(naming)
{
    TNEFInitialize(m_fields.get());
    m_fields->Debug = 0;
}

// A moved-from record keeps a null m_fields, so its destructor's Free stops at the null check.
MessageRecord::MessageRecord(MessageRecord&& other) noexcept = default;

MessageRecord& MessageRecord::operator=(MessageRecord&& other) noexcept
{
    if (this != &other) {
        // This record's old values are freed first, by the maker that made them, before the
        // other's values and maker replace them.
        Free();
        m_fields = std::move(other.m_fields);
        m_maker = other.m_maker;
        m_naming = other.m_naming;
        m_recipients = std::move(other.m_recipients);
        m_attached = std::move(other.m_attached);
        m_views = std::move(other.m_views);
    }
    return *this;
}

MessageRecord::~MessageRecord()
{
    Free();
}

void MessageRecord::Free()
{
    // The attached messages are records of their own; only their origins point into these fields.
    m_attached.clear();
    // The views are emptied before the values are freed, so neither TNEFFree nor FreeOwnRecord
    // frees bytes the record does not own.
    for (variableLength* view : m_views) {
        *view = { nullptr, 0 };
    }
    m_views.clear();
    if (!m_fields) {
        return;
    }
    if (m_maker == Maker::Library) {
        TNEFFree(m_fields.get());
    } else {
        FreeOwnRecord(*m_fields);
    }
}

void MessageRecord::Clear(Maker maker)
{
    // Free leaves m_fields allocated, and TNEFInitialize resets it; only a moved-from record needs
    // a new one. m_naming is kept.
    Free();
    m_recipients.clear();
    if (!m_fields) {
        m_fields = std::make_unique<TNEFStruct>();
    }
    TNEFInitialize(m_fields.get());
    m_fields->Debug = 0;
    m_maker = maker;
}

bool MessageRecord::HasNamedRecipient(std::uint32_t type) const
{
    for (const Recipient& recipient : m_recipients) {
        // A type of 0 finds recipients that have no type.
        if (recipient.type == type && !recipient.name.empty()) {
            return true;
        }
    }
    return false;
}

MessageRecord* MessageRecord::AttachedMessage(const Attachment& attachment) const
{
    for (const Attached& attached : m_attached) {
        // Matched by address, so the attachment must stay where it was when it was added.
        if (attached.origin == &attachment) {
            return attached.message.get();
        }
    }
    return nullptr;
}

void MessageRecord::AddAttachedMessage(const Attachment& attachment, std::unique_ptr<MessageRecord> message)
{
    m_attached.push_back({ &attachment, std::move(message) });
}

void MessageRecord::ReleaseValue(variableLength& value)
{
    // Both makers allocate values with malloc and free them with free(); an empty value has no buffer.
    const auto view = std::find(m_views.begin(), m_views.end(), &value);
    // A view is only unregistered, never freed; either way the value is emptied so a later Free
    // cannot free it again.
    if (view != m_views.end()) {
        m_views.erase(view);
    } else {
        std::free(value.data);
    }
    value = { nullptr, 0 };
}

std::string_view MessageClass(const TNEFStruct& message)
{
    // strnlen stops at the field's size, so a class with no zero byte gives the whole field.
    return { message.messageClass, strnlen(message.messageClass, sizeof message.messageClass) };
}
