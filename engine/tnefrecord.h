// One decoded TNEF stream and its owner. libytnef stays the decoder of record; the engine's own
// reader decodes the streams whose libytnef result would be incomplete or would cost more than linear
// time. Either way the walk gets the same record, and the owner frees it the way it was made.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "bytes.h"
#include "ytnef.h"

// Streams with more attachments than this go to the engine's reader: libytnef walks its whole
// attachment list for every attachment attribute.
constexpr std::uint64_t kLibraryAttachmentLimit = 256;

class TnefRecord {
public:
    // Decodes an open file from its start, or a stream in memory (which must outlive the record).
    static TnefRecord DecodeFile(std::FILE* file);
    static TnefRecord DecodeMemory(ByteSpan bytes);

    TnefRecord(TnefRecord&&) noexcept = default;
    TnefRecord& operator=(TnefRecord&&) noexcept = default;
    ~TnefRecord();

    TNEFStruct& Get() { return *m_record; }
    int Result() const { return m_result; }
    bool FromOwnReader() const { return m_ownReader; }

private:
    TnefRecord();
    void Release();

    std::unique_ptr<TNEFStruct> m_record;
    int m_result = 0;
    bool m_ownReader = false;
};

// Whether libytnef read a stream whole: a zero result, no value left without its data, every
// PT_UNICODE value whole and valid UTF-8, and no value of the types libytnef sizes wrongly.
bool IsLibraryRecordComplete(int result, const TNEFStruct& record);

// For tests and fuzzing: when set, every stream that libytnef reads whole is read again by the
// engine's reader, and the two records are compared. Each difference is counted, and the first one
// is kept as both descriptions.
extern bool g_compareReaders;
extern int g_readerMismatches;
extern std::string g_firstReaderMismatch;
