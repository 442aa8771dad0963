// The floor of the mbox benchmark: one TNEF stream converted COUNT times into one run and one folder,
// as an mbox's winmail.dat parts would be without the e-mails around them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "Usage: convert-streams FOLDER STREAM COUNT\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> bytes { std::istreambuf_iterator<char>(in),
        std::istreambuf_iterator<char>() };
    if (bytes.empty()) {
        std::fprintf(stderr, "convert-streams: cannot read %s\n", argv[2]);
        return 1;
    }
    RunSettings settings;
    settings.outputFolder = std::string(argv[1]) + "/";
    ConversionRun run(std::move(settings));
    const long count = std::strtol(argv[3], nullptr, 10);
    for (long i = 0; i < count; ++i) {
        ConvertTnefBytes(run, ByteSpan(bytes.data(), bytes.size()));
    }
    return run.Failures().empty() ? 0 : 1;
}
