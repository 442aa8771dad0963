// Writes a TNEF stream (MS-OXTNEF) straight to a file, one attribute at a time, so that a stream of
// hundreds of megabytes never sits in memory whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

class TnefStreamWriter {
public:
    // Writes the signature and the legacy key; false when the file cannot be created.
    bool Open(const char* path);
    // Flushes and closes; false when any write failed.
    bool Close();

    void MessageAttribute(std::uint32_t attributeId, std::span<const std::uint8_t> data);
    void MessageText(std::uint32_t attributeId, std::string_view text); // zero-terminated

    // One attached file: attAttachRenddata, attAttachTitle, attAttachData, and attAttachment with the
    // long file name.
    void FileAttachment(std::string_view name, std::span<const std::uint8_t> data);

    // The next attribute goes out with a checksum that does not match its data.
    void DamageNextChecksum() { m_damageChecksum = true; }

    ~TnefStreamWriter();

private:
    void Attribute(std::uint8_t level, std::uint32_t attributeId, std::span<const std::uint8_t> data);
    void Write(std::span<const std::uint8_t> bytes);

    std::FILE* m_file = nullptr;
    bool m_failed = false;
    bool m_damageChecksum = false;
};
