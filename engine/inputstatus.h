// What became of an input: one value, with its exit status, its word in reports and its meaning in
// one table, so that the command line, its reports and its manual cannot drift apart.
#pragma once

#include <array>
#include <string_view>

enum class InputStatus {
    Converted, // read whole and processed; every file written
    ConvertedInPart, // read in part (a damaged stream) or something left out on purpose (a budget)
    NotAllWritten, // converted, but a produced file could not be written
    CannotOpen, // the input could not be opened or read (`error` says why)
    NotTnef, // neither a TNEF stream, an Outlook item nor an e-mail
    NoTnefPart, // an e-mail without any TNEF part
    Refused, // over a cap: an e-mail's parts or nesting, or the bytes of an input that is no regular file
    DamagedItem, // an Outlook item so damaged that nothing of it could be read
};

struct InputStatusFacts {
    InputStatus status;
    int exitStatus; // of tarnwick-extract
    std::string_view name; // the report's "outcome"
    std::string_view meaning; // for people, when nothing more particular is known
};

inline constexpr std::array<InputStatusFacts, 8> kInputStatuses = { {
    { InputStatus::Converted, 0, "converted", "converted" },
    { InputStatus::ConvertedInPart, 4, "converted_in_part", "converted in part" },
    { InputStatus::NotAllWritten, 3, "not_all_written", "converted, but not every file could be written" },
    { InputStatus::CannotOpen, 1, "cannot_open", "the input cannot be opened" },
    { InputStatus::NotTnef, 1, "not_recognised", "not a TNEF stream or an e-mail" },
    { InputStatus::NoTnefPart, 1, "no_tnef_part", "the e-mail has no TNEF part" },
    { InputStatus::Refused, 1, "refused", "refused" },
    { InputStatus::DamagedItem, 1, "damaged_item", "the Outlook item is damaged" },
} };

constexpr const InputStatusFacts& FactsOf(InputStatus status)
{
    for (const InputStatusFacts& facts : kInputStatuses) {
        if (facts.status == status) {
            return facts;
        }
    }
    return kInputStatuses[0];
}
