// One decoded Outlook item (.msg, MS-OXMSG) and its owner: the message, its attachments and the
// messages attached to it, in the record the engine walks for a TNEF stream.
#pragma once

#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include "bytes.h"
#include "libytnef.h"

enum class MsgResult {
    Read, // the whole item was read
    NotOutlookItem, // no compound file, or one without a message property stream
    Damaged, // a compound file that cannot be opened, or an item with parts that cannot be read
};

// The message of the result, for the user.
const char* MsgResultText(MsgResult result);

class MsgRecord {
public:
    // Decodes the file open at `fd` (read from its start), or an item in memory (which need only
    // outlive the call). A stop request ends the reading between attachments.
    static MsgRecord DecodeFile(int fd, std::stop_token stop = {});
    static MsgRecord DecodeMemory(ByteSpan bytes, std::stop_token stop = {});

    MsgRecord(MsgRecord&&) noexcept;
    MsgRecord& operator=(MsgRecord&&) noexcept;
    ~MsgRecord();

    TNEFStruct& Get() { return *m_record; }
    const TNEFStruct& Get() const { return *m_record; }
    MsgResult Result() const { return m_result; }

    // The message held by an attachment of an item's message (an embedded message storage), when
    // `message` is one of these records and the attachment holds one; null otherwise.
    static MsgRecord* AttachedMessage(TNEFStruct& message, const Attachment& attachment);

    struct Reading; // the decoder, in msgrecord.cpp

private:
    MsgRecord();

    std::unique_ptr<TNEFStruct> m_record;
    MsgResult m_result = MsgResult::NotOutlookItem;
    // The messages of attachments that hold one, by attachment. Held apart so that the record can
    // point at it across moves.
    using AttachedTable = std::vector<std::pair<const Attachment*, std::unique_ptr<MsgRecord>>>;
    std::unique_ptr<AttachedTable> m_attached;
};
