// Runs a fuzz target's entry over kept inputs (files, or every file of a folder), so that inputs
// that once crashed stay tests in builds without libFuzzer. "--samples DIR" names the real samples,
// which live outside the repository: TARNWICK_CORPUS_DIR overrides DIR, and without them the run
// ends with CTest's skip code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kSkipped = 77;

int RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int failures = 0;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
            const char* overridden = std::getenv("TARNWICK_CORPUS_DIR");
            ++i;
            arg = overridden != nullptr && overridden[0] != '\0' ? overridden : argv[i];
            if (!std::filesystem::is_directory(arg)) {
                std::printf("skipped: no samples at '%s' (set TARNWICK_CORPUS_DIR or the CMake setting)\n",
                    arg.c_str());
                return kSkipped;
            }
        }
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    failures += RunFile(entry.path());
                    ++count;
                }
            }
        } else {
            failures += RunFile(arg);
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return failures == 0 ? 0 : 1;
}
