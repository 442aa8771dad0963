// Names of produced files: the character rule, the length rule and the unique-name rule.
#include "naming.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert.h"
#include "outputfiles.h"

namespace {

constexpr std::size_t kMaxPathBytes = kMaxPath - 1;
constexpr std::size_t kMaxNameBytes = 255; // NAME_MAX of Linux file systems
constexpr int kMaxUniqueTries = 100000;

// Where a name's extension starts: its last '.', unless that dot is the name's first character.
std::size_t ExtensionStart(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
}

// The longest prefix of `text` of at most `bytes` bytes that does not cut a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
        --bytes;
    }
    return text.substr(0, bytes);
}

bool IsFreePath(const std::string& path)
{
    if (IsOutputFileRegistered(path.c_str())) {
        return false;
    }
    struct stat info;
    return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// folder + stem + suffix + extension, the stem shortened to fit; empty when nothing of it fits.
std::string FitPath(
    std::string_view folder, std::string_view stem, std::string_view suffix, std::string_view extension)
{
    const std::size_t fixed = suffix.size() + extension.size();
    const std::size_t pathRoom
        = kMaxPathBytes > folder.size() + fixed ? kMaxPathBytes - folder.size() - fixed : 0;
    const std::size_t nameRoom = kMaxNameBytes > fixed ? kMaxNameBytes - fixed : 0;
    const std::string_view fitted = Utf8Prefix(stem, std::min(pathRoom, nameRoom));
    if (fitted.empty() && !stem.empty()) {
        return {};
    }
    std::string path;
    path.reserve(folder.size() + fitted.size() + fixed);
    path.append(folder).append(fitted).append(suffix).append(extension);
    return path;
}

} // namespace

std::string MakeOutputPath(std::string_view namePart, std::string_view tail)
{
    std::string name;
    name.reserve(namePart.size() + tail.size());
    for (char c : namePart) {
        const bool pathCharacter = c == ' ' || c == '/' || c == '\\' || c == ':' || c == '\0';
        name.push_back(pathCharacter ? '_' : c);
    }
    name.append(tail);
    if (name.empty()) {
        return {};
    }

    const std::string_view folder = g_outputFolder ? std::string_view(g_outputFolder) : std::string_view();
    std::string_view stem = name;
    std::string_view extension;
    const std::size_t dot = ExtensionStart(name);
    stem = stem.substr(0, dot);
    extension = std::string_view(name).substr(dot);

    for (int k = 1; k <= kMaxUniqueTries; ++k) {
        const std::string suffix = k == 1 ? std::string() : " (" + std::to_string(k) + ")";
        std::string path = FitPath(folder, stem, suffix, extension);
        if (path.empty()) {
            // An extension too long to keep: shorten the whole name instead.
            path = FitPath(folder, name, suffix, {});
        }
        if (path.empty()) {
            return {};
        }
        if (IsFreePath(path)) {
            return path;
        }
    }
    return {};
}

FilePtr CreateOutputFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    FilePtr file(fdopen(fd, "wb"));
    if (!file) {
        close(fd);
    }
    return file;
}

FilePtr CreateConvertedFile(std::string_view namePart, std::string_view tail)
{
    const std::string path = MakeOutputPath(namePart, tail);
    if (path.empty()) {
        return nullptr;
    }
    RegisterOutputFile(path.c_str(), 0, kListedFile);
    return g_writeSwitch == 1 ? CreateOutputFile(path) : nullptr;
}
