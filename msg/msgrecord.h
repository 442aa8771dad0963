// One decoded Outlook item (.msg, MS-OXMSG) and its owner: the message, its recipients, its
// attachments and the messages attached to it, in the record the engine walks for a TNEF stream.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "bytes.h"

class MessageRecord; // messagerecord.h
struct ReadBudget; // readbudget.h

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
    // outlive the call). A stop request ends the reading between properties and attachments; what the
    // record holds is charged to `budget` (none when null), and where it runs out the rest is left out.
    static MsgRecord DecodeFile(int fd, std::stop_token stop = {}, ReadBudget* budget = nullptr);
    static MsgRecord DecodeMemory(ByteSpan bytes, std::stop_token stop = {}, ReadBudget* budget = nullptr);
    // DecodeMemory for bytes that outlive the record: attachment data that lie whole in them are
    // views, not copies, so that items nested in items hold one copy of the bytes in all.
    static MsgRecord DecodeInPlace(ByteSpan bytes, std::stop_token stop = {}, ReadBudget* budget = nullptr);

    MsgRecord(MsgRecord&&) noexcept;
    MsgRecord& operator=(MsgRecord&&) noexcept;
    ~MsgRecord();

    // The item's message; the messages attached to it are the record's attached messages.
    MessageRecord& Get() { return *m_record; }
    const MessageRecord& Get() const { return *m_record; }
    MsgResult Result() const { return m_result; }
    // Whether the message holds anything to show: properties, attachments, or named To and Cc
    // recipients. One that could not be opened holds nothing.
    bool HoldsAnything() const;
    // What of a damaged item could not be read, for people, one text per part ("attachment 2 ..."),
    // an empty one for the item's own properties; empty unless the result is Damaged.
    const std::vector<std::string>& Damage() const { return m_damage; }

    struct Reading; // the decoder, in msgrecord.cpp

private:
    MsgRecord();

    std::unique_ptr<MessageRecord> m_record;
    MsgResult m_result = MsgResult::NotOutlookItem;
    std::vector<std::string> m_damage;
};
