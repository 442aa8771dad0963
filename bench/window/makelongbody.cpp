// make-long-body-tnef OUT BYTES [text|rtf|html]: writes a TNEF message whose body is one word of
// BYTES letters, as plain text (default), RTF or HTML, with one attached file.
#include "tnefwriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-long-body-tnef OUT BYTES [text|rtf|html]\n");
        return 2;
    }
    const std::size_t bytes = std::strtoull(argv[2], nullptr, 10);
    const std::string_view form = argc > 3 ? argv[3] : "text";
    std::string word(bytes, 'a');
    for (std::size_t i = 0; i < word.size(); ++i) {
        word[i] = static_cast<char>('a' + i % 26);
    }
    tnef_fixture::Message message;
    message.Subject("One long word");
    if (form == "rtf") {
        message.RtfBody("{\\rtf1\\ansi " + word + "}");
    } else if (form == "html") {
        message.Props().Binary(0x1013, tnef_fixture::Bytes("<html><body><p>" + word + "</p></body></html>"));
    } else {
        message.Body(word);
    }
    message.AddAttachment().Title("a.txt").Data({ 'a' });
    const tnef_fixture::ByteVector stream = message.Bytes();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(stream.data(), 1, stream.size(), out) != stream.size()
        || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
