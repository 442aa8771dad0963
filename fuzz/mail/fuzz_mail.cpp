// Feeds arbitrary bytes to the search for TNEF parts in an e-mail: the bytes are the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "tnefparts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("fuzz-mail", MFD_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            std::abort();
        }
        written += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const MailScan scan = FindTnefParts(path.c_str());
    std::vector<std::uint8_t> bytes;
    for (const TnefPart& part : scan.parts) {
        // Decoding never makes more than the encoded part held.
        if (ReadTnefPart(part, bytes) && bytes.size() > size) {
            std::abort();
        }
    }
    close(fd);
    return 0;
}
