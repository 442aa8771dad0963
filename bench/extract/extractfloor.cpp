// extract-floor DIR FILE: the least a program can do for an extraction with libytnef: parse the file
// and write every attachment's data to DIR/<position>, nothing else. The benchmark's yardstick.
#include "libytnef.h"

#include <cstddef>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: extract-floor DIR FILE\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    TNEFStruct record {};
    TNEFInitialize(&record);
    record.Debug = 0;
    if (TNEFParseFile(argv[2], &record) == -1) {
        std::fprintf(stderr, "extract-floor: cannot open %s\n", argv[2]);
        return 1;
    }
    int position = 0;
    for (Attachment* attachment = record.starting_attach.next; attachment != nullptr;
         attachment = attachment->next) {
        ++position;
        if (attachment->FileData.size <= 0 || attachment->FileData.data == nullptr) {
            continue;
        }
        const std::string path = folder + std::to_string(position);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out != nullptr) {
            std::fwrite(
                attachment->FileData.data, 1, static_cast<std::size_t>(attachment->FileData.size), out);
            std::fclose(out);
        }
    }
    TNEFFree(&record);
    return 0;
}
