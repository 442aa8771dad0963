// One decoded TNEF stream and its owner. libytnef stays the decoder of record; the engine's own
// reader decodes the streams whose libytnef result would be incomplete or would cost more than linear
// time (readerchoice.h). Either way the walk gets the same record, which frees itself the way it was
// made.
#pragma once

#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "bytes.h"
#include "messagerecord.h"
#include "readerchoice.h"

class ConversionRun;
struct ReaderComparison;
struct ReadBudget;

// How a stream is decoded: when to stop, and (tests, fuzzing) where to count the differences
// between the two readers on every stream libytnef reads whole (null for no comparison), and what the
// reader may spend.
struct DecodeOptions {
    std::stop_token stop;
    ReaderComparison* comparison = nullptr;
    // The input's bookkeeping budget, charged by the engine's reader; null for none.
    ReadBudget* budget = nullptr;
};

class TnefRecord {
public:
    // Decodes an open file from its start, or a stream in memory (which must outlive the record). A
    // caller that knows the file's size gives it; it is asked of the file otherwise.
    static TnefRecord DecodeFile(
        std::FILE* file, const DecodeOptions& options = {}, std::optional<std::uint64_t> size = {});
    static TnefRecord DecodeMemory(ByteSpan bytes, const DecodeOptions& options = {});

    TnefRecord(TnefRecord&&) noexcept = default;
    TnefRecord& operator=(TnefRecord&&) noexcept = default;

    MessageRecord& Get() { return m_record; }
    int Result() const { return m_result; }
    bool FromOwnReader() const { return m_ownReader; }
    // Where the stream's framing broke; the record holds what came before. None for a whole stream
    // or one whose reading was stopped.
    const std::optional<StreamDamage>& Damage() const { return m_damage; }
    // What the stream held wrong although it was read: attributes whose checksum is wrong, padding
    // after its last attribute; in stream order.
    const std::vector<StreamDamage>& Notices() const { return m_notices; }
    // Records the damage and the notices in the run, in stream order.
    void ReportTo(ConversionRun& run) const;

private:
    TnefRecord() = default;

    MessageRecord m_record; // a TNEF stream's, made by whichever reader read it
    int m_result = 0;
    bool m_ownReader = false;
    std::optional<StreamDamage> m_damage;
    std::vector<StreamDamage> m_notices;
};
