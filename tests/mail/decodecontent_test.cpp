// Decoding a part's base64 content: well-formed lines give the bytes that were encoded, and every
// content, odd ones included, gives what GMime itself makes of it.
#include "scanfile.h"
#include "tnefparts.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Encode(const std::vector<std::uint8_t>& bytes, std::size_t lineLength, const char* lineEnd)
{
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    const std::string flat(text);
    g_free(text);
    std::string lines;
    for (std::size_t at = 0; at < flat.size(); at += lineLength) {
        lines += flat.substr(at, lineLength) + lineEnd;
    }
    return lines;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// An e-mail whose one TNEF part has `content` as its base64 body, as a file of its own.
class MailFile {
public:
    explicit MailFile(const std::string& content)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "twdecode.XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = pattern;
        }
        std::ofstream(m_path, std::ios::binary)
            << "From: alex@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
               "--b\nContent-Type: application/ms-tnef\nContent-Transfer-Encoding: base64\n\n"
            << content << "\n--b--\n";
    }
    ~MailFile() { ::unlink(m_path.c_str()); }
    MailFile(const MailFile&) = delete;
    MailFile& operator=(const MailFile&) = delete;
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// What GMime's own decoding filter makes of the part.
std::vector<std::uint8_t> DecodedByGMime(GMimePart* part)
{
    GMimeStream* memory = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), memory);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    std::vector<std::uint8_t> bytes(array->data, array->data + array->len);
    g_object_unref(memory);
    return bytes;
}

TEST(DecodeContent, Base64GivesTheEncodedBytesAndWhatGMimeGives)
{
    const std::vector<std::uint8_t> large = RandomBytes(200 * 1024, 7);
    struct Case {
        std::string name;
        std::string content;
        std::vector<std::uint8_t> expected; // empty: only what GMime gives is checked
    };
    std::vector<Case> cases;
    // Every length of the last group (padded by "==", "=" or not at all), in lines of every shape.
    for (std::size_t size = 1; size <= 7; ++size) {
        const std::vector<std::uint8_t> bytes = RandomBytes(size, static_cast<unsigned>(size));
        for (std::size_t lineLength : { 1, 3, 4, 76 }) {
            for (const char* lineEnd : { "\n", "\r\n" }) {
                cases.push_back({ std::to_string(size) + " bytes, lines of " + std::to_string(lineLength)
                        + (lineEnd[0] == '\r' ? " with CR LF" : ""),
                    Encode(bytes, lineLength, lineEnd), bytes });
            }
        }
    }
    // Longer than one read of the content, in both decoders.
    cases.push_back({ "200 KB", Encode(large, 76, "\n"), large });
    // Odd content: decoded as GMime reads it, whatever that is.
    for (const char* odd : { "QQ", "QUI", "QQ=", "QQ==QUJD", "Q=Q=", "QUJD=", "QU=D", "QQ===", "=QUJD",
             "QUJD QUJD", "QUJD\tQUJD\n", "QU*JD", "QUJD\nQUJDRA\n", "QUJD\n.\n" }) {
        cases.push_back({ std::string("odd: ") + odd, odd, {} });
    }
    // Odd only past the first read, once bytes of the content have been decoded.
    cases.push_back({ "200 KB, then a stray character", Encode(large, 76, "\n") + "QU*JD\n", {} });

    for (const Case& c : cases) {
        const MailFile file(c.content);
        const MailScan scan = ScanFile(file.path());
        ASSERT_EQ(scan.parts.size(), 1u) << c.name;
        std::vector<std::uint8_t> decoded;
        EXPECT_TRUE(ReadTnefPart(scan.parts[0], decoded)) << c.name;
        EXPECT_EQ(decoded, DecodedByGMime(scan.parts[0].part)) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(decoded, c.expected) << c.name;
        }
    }
}

} // namespace
