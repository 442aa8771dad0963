// The layout of an appointment recurrence pattern (MS-OXOCAL 2.2.1.44.1), shared by the RRULE writer,
// which reads it byte by byte, and the recurrence text, which reads its 16- and 32-bit fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recurrence_pattern {

// Offsets of the fields.
inline constexpr std::size_t kFrequency = 0x04; // 16 bits
inline constexpr std::size_t kPatternType = 0x06; // 16 bits
inline constexpr std::size_t kFirstDateTime = 0x0A; // 32 bits
inline constexpr std::size_t kPeriod = 0x0E; // 32 bits
inline constexpr std::size_t kPatternSpecific = 0x16; // 0, 4 or 8 bytes by pattern type, then the end type

// RecurFrequency.
inline constexpr std::uint16_t kDaily = 0x200A;
inline constexpr std::uint16_t kWeekly = 0x200B;
inline constexpr std::uint16_t kMonthly = 0x200C;
inline constexpr std::uint16_t kYearly = 0x200D;

// PatternType.
inline constexpr std::uint16_t kTypeDay = 0x0000;
inline constexpr std::uint16_t kTypeWeek = 0x0001;
inline constexpr std::uint16_t kTypeMonth = 0x0002;
inline constexpr std::uint16_t kTypeMonthNth = 0x0003;
inline constexpr std::uint16_t kTypeMonthEnd = 0x0004;

// EndType.
inline constexpr std::uint32_t kEndAfterDate = 0x2021;
inline constexpr std::uint32_t kEndAfterCount = 0x2022;
inline constexpr std::uint32_t kNeverEnd = 0x2023;

// The low byte of a code, which the byte-wise reading compares.
constexpr unsigned char LowByte(std::uint32_t code)
{
    return static_cast<unsigned char>(code & 0xFF);
}

} // namespace recurrence_pattern
