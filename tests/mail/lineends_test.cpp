// Parts closed by boundary lines whose line ends differ from their content's: each part keeps every
// byte, as Python's email module reads the same file.
#include "conversionrun.h"
#include "convertinput.h"
#include "tnefwriter.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Base64Lines(const std::string& bytes, const char* lineEnd, std::size_t lineLength = 76)
{
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    const std::string flat(text);
    g_free(text);
    std::string lines;
    for (std::size_t at = 0; at < flat.size(); at += lineLength) {
        lines += flat.substr(at, lineLength) + lineEnd;
    }
    return lines;
}

std::string TnefStream()
{
    tnef_fixture::Message message;
    message.Subject("Carried");
    const std::string text = "carried file";
    message.AddAttachment().Title("inner.txt").Data(tnef_fixture::ByteVector(text.begin(), text.end()));
    const std::vector<std::uint8_t> bytes = message.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

struct LineEnds {
    const char* name;
    const char* header; // after each header line and each boundary line
    const char* content; // after each line of the parts' content
    // Every other content line but a part's last ends so instead (mixed within a part). A lone CR before
    // a boundary line is left out: GMime sees no boundary there, as RFC 2046 has none.
    const char* otherContent = nullptr;
    bool closed = true; // false: no closing boundary; the file ends with the last part's last line,
                        // with no line end
};

// An e-mail with a text body, a base64 file of 12 bytes, one of many lines, a winmail.dat and an
// 8-bit text file, its line ends as `ends` says.
std::string MailWith(const LineEnds& ends)
{
    const std::string h = ends.header;
    const auto content = [&](const std::string& text, bool final) {
        std::string lines;
        std::size_t line = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t stop = text.find('\n', at);
            lines += text.substr(at, stop - at);
            at = stop + 1;
            const bool last = at >= text.size();
            if (!last || !final || ends.closed) {
                lines += ends.otherContent != nullptr && line % 2 == 1 && !last ? ends.otherContent
                                                                                : ends.content;
            }
            ++line;
        }
        return lines;
    };
    std::string many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(static_cast<char>(i * 7 + 3));
    }
    std::string mail = "From: Alex <alex@example.org>" + h + "To: sam@example.org" + h + "Subject: Ends" + h
        + "MIME-Version: 1.0" + h + "Content-Type: multipart/mixed; boundary=b" + h + h;
    const auto part = [&](const std::string& headers, const std::string& body, bool final = false) {
        mail += "--b" + h + headers + h + content(body, final);
    };
    part("Content-Type: text/plain; charset=utf-8" + h, "The body\nin two lines\n");
    part("Content-Type: application/pdf" + h + "Content-Disposition: attachment; filename=twelve.bin" + h
            + "Content-Transfer-Encoding: base64" + h,
        Base64Lines("0123456789ab", "\n"));
    part("Content-Type: application/pdf" + h + "Content-Disposition: attachment; filename=many.bin" + h
            + "Content-Transfer-Encoding: base64" + h,
        Base64Lines(many, "\n", 16));
    part("Content-Type: application/ms-tnef" + h + "Content-Disposition: attachment; filename=winmail.dat" + h
            + "Content-Transfer-Encoding: base64" + h,
        Base64Lines(TnefStream(), "\n"));
    part("Content-Type: text/plain; charset=utf-8" + h + "Content-Disposition: attachment; filename=notes.txt"
            + h + "Content-Transfer-Encoding: 8bit" + h,
        "first line\nlast line\n", true);
    return ends.closed ? mail + "--b--" + h : mail;
}

const LineEnds kLineEnds[] = {
    { "AllCrLf", "\r\n", "\r\n" },
    { "AllLf", "\n", "\n" },
    { "CrLfHeadersLfContent", "\r\n", "\n" },
    { "LfHeadersCrLfContent", "\n", "\r\n" },
    { "CrLfHeadersLoneCrWithin", "\r\n", "\r\n", "\r" },
    { "CrLfHeadersMixedInOnePart", "\r\n", "\n", "\r\n" },
    { "LfHeadersMixedInOnePart", "\n", "\r\n", "\n" },
    { "LastLineUnendedCrLfHeaders", "\r\n", "\n", nullptr, false },
    { "LastLineUnendedLfHeaders", "\n", "\r\n", nullptr, false },
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Python's reading of each named part of the e-mail at `path`: "name=<hex of its bytes>" lines.
std::map<std::string, std::string> PythonParts(const std::string& path)
{
    const std::string command = std::string(TARNWICK_PYTHON3)
        + " -c \"import email, sys\n"
          "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
          "for p in m.walk():\n"
          "    if p.get_filename(): print(p.get_filename() + '=' + p.get_payload(decode=True).hex())\n\" "
        + path;
    std::map<std::string, std::string> parts;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return parts;
    }
    std::array<char, 65536> line;
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
        std::string text(line.data());
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            parts[text.substr(0, equals)] = text.substr(equals + 1, text.find_last_not_of("\r\n") - equals);
        }
    }
    ::pclose(pipe);
    return parts;
}

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

std::string Unhex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

// Every line end as LF.
std::string Lf(const std::string& text)
{
    std::string lf;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r') {
            lf.push_back('\n');
            at += at + 1 < text.size() && text[at + 1] == '\n' ? 1 : 0;
        } else {
            lf.push_back(text[at]);
        }
    }
    return lf;
}

class PartLineEnds : public ::testing::TestWithParam<LineEnds> { };

TEST_P(PartLineEnds, EveryPartKeepsEveryByte)
{
    const LineEnds& ends = GetParam();
    std::string pattern = (std::filesystem::temp_directory_path() / "twlineends.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string path = folder + "/mail.eml";
    std::ofstream(path, std::ios::binary) << MailWith(ends);
    const std::string out = folder + "/out/";
    std::filesystem::create_directories(out);
    RunSettings settings;
    settings.outputFolder = out;
    ConversionRun run(std::move(settings));

    ASSERT_EQ(ConvertInput(run, path).status, InputStatus::Converted);
    EXPECT_TRUE(run.DamagedStreams().empty());
    EXPECT_TRUE(run.Warnings().empty());
    const std::map<std::string, std::string> python = PythonParts(path);
    ASSERT_EQ(python.size(), 4u) << "python3 read the e-mail otherwise";
    for (const char* name : { "twelve.bin", "many.bin" }) {
        EXPECT_EQ(Hex(ReadFile(out + name)), python.at(name)) << name;
    }
    // Python gives a text part's lines with LF ends: only the line ends are told apart, and a CR
    // kept at the end would be one too many.
    EXPECT_EQ(Hex(Lf(ReadFile(out + "notes.txt"))), Hex(Lf(Unhex(python.at("notes.txt")))));
    EXPECT_EQ(ReadFile(out + "twelve.bin"), "0123456789ab");
    // The stream is whole: its file is there, with the body in its own line ends.
    EXPECT_EQ(ReadFile(out + "inner.txt"), "carried file");
    ASSERT_FALSE(run.Summaries().empty());
    const std::string body = run.Summaries()[0].body.text;
    EXPECT_EQ(body.substr(0, 8), "The body");
    EXPECT_TRUE(body.substr(0, body.find_last_not_of("\r\n") + 1).ends_with("in two lines")) << body;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, PartLineEnds, ::testing::ValuesIn(kLineEnds),
    [](const ::testing::TestParamInfo<LineEnds>& info) { return std::string(info.param.name); });

} // namespace
