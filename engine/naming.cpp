// Names of produced files: the character rule, the length rule and the unique-name rule.
#include "naming.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "conversionrun.h"

namespace {

constexpr std::size_t kMaxNameBytes = 255; // NAME_MAX of Linux file systems
constexpr int kMaxUniqueTries = 100000;

// The length in bytes of the character at `at` when it must not reach a file name, else 0: the C0
// controls, DEL and the C1 controls (U+0080-U+009F), which break the one-line-per-file listing and
// reach terminals; the bidirectional formatting characters (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069), which make a name show other than it is ("invoice\u202Efdp.sh"); the line and
// paragraph separators (U+2028, U+2029), which cut a name where it is shown; and the zero-width
// characters U+200B-U+200D, which hide between letters ("a\u200Bb.txt" showing as "ab.txt").
std::size_t UnsafeCharacterLength(std::string_view text, std::size_t at)
{
    const auto byte
        = [text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x20 || lead == 0x7F) {
        return 1;
    }
    if (lead == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) {
        return 2;
    }
    if (lead == 0xD8 && byte(at + 1) == 0x9C) {
        return 2; // U+061C ARABIC LETTER MARK
    }
    if (lead != 0xE2) {
        return 0;
    }
    const unsigned second = byte(at + 1);
    const unsigned third = byte(at + 2);
    const bool unsafe
        = (second == 0x80 && ((third >= 0x8B && third <= 0x8F) || (third >= 0xA8 && third <= 0xAE)))
        || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
    return unsafe ? 3 : 0;
}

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

bool IsFreePath(const ConversionRun& run, const std::string& path)
{
    if (run.IsRegistered(path)) {
        return false;
    }
    struct stat info;
    return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// The length in bytes of the UTF-8 character that `text` starts with (a stray byte counts alone).
std::size_t FirstCharacterLength(std::string_view text)
{
    std::size_t length = text.empty() ? 0 : 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

// folder + stem + suffix + extension, the stem shortened so that the path fits in kMaxPathBytes.
// Where the folder leaves no room for that, the stem keeps its first character and the path is
// longer: the file system takes it, and a name that is only an extension, or is cut to nothing, would
// lose what it is. Empty when not even that fits in a file name.
std::string FitPath(
    std::string_view folder, std::string_view stem, std::string_view suffix, std::string_view extension)
{
    const std::size_t fixed = suffix.size() + extension.size();
    const std::size_t pathRoom
        = kMaxPathBytes > folder.size() + fixed ? kMaxPathBytes - folder.size() - fixed : 0;
    const std::size_t nameRoom = kMaxNameBytes > fixed ? kMaxNameBytes - fixed : 0;
    std::string_view fitted = Utf8Prefix(stem, std::min(pathRoom, nameRoom));
    if (fitted.empty() && !stem.empty()) {
        fitted = stem.substr(0, FirstCharacterLength(stem));
        if (fitted.size() > nameRoom) {
            return {};
        }
    }
    std::string path;
    path.reserve(folder.size() + fitted.size() + fixed);
    path.append(folder).append(fitted).append(suffix).append(extension);
    return path;
}

} // namespace

std::string MakeOutputPath(ConversionRun& run, std::string_view namePart, std::string_view tail)
{
    std::string name;
    name.reserve(namePart.size() + tail.size());
    for (std::size_t at = 0; at < namePart.size();) {
        if (const std::size_t unsafe = UnsafeCharacterLength(namePart, at)) {
            name.push_back('_');
            at += unsafe;
            continue;
        }
        const char c = namePart[at++];
        const bool pathCharacter = c == ' ' || c == '/' || c == '\\' || c == ':';
        name.push_back(pathCharacter ? '_' : c);
    }
    name.append(tail);
    const std::string_view folder = run.Settings().outputFolder;
    if (name.empty()) {
        return {};
    }
    if (name.front() == '.') {
        // A name starting with '.' is hidden in listings and may be a shell's or a program's
        // start-up file (".bash_profile", ".ssh"). A name that is only its tail (".vcf" for a contact
        // without a name) keeps its extension.
        if (namePart.empty()) {
            name.insert(name.begin(), '_');
        } else {
            name.front() = '_';
        }
    }

    std::string_view stem = name;
    std::string_view extension;
    const std::size_t dot = ExtensionStart(name);
    stem = stem.substr(0, dot);
    extension = std::string_view(name).substr(dot);

    // The name as it is, when free; else the number after the last taken for this name, so that many
    // files of one name cost constant time each.
    for (int k = 1, first = 1; k < first + kMaxUniqueTries; ++k) {
        if (k == 2) {
            k = first = std::max(2, run.NextSuffix(name));
        }
        const std::string suffix = k == 1 ? std::string() : " (" + std::to_string(k) + ")";
        std::string path = FitPath(folder, stem, suffix, extension);
        if (path.empty()) {
            // An extension too long to keep: shorten the whole name instead.
            path = FitPath(folder, name, suffix, {});
        }
        if (path.empty()) {
            run.RecordFailure(std::string(folder) + name, ENAMETOOLONG);
            return {};
        }
        if (IsFreePath(run, path)) {
            if (k > 1) {
                run.TakeSuffix(name, k);
            }
            return path;
        }
    }
    run.RecordFailure(std::string(folder) + name, EEXIST);
    return {};
}

std::string MaskUnsafeCharacters(std::string_view text)
{
    std::string masked;
    masked.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t unsafe = UnsafeCharacterLength(text, at)) {
            masked.push_back('_');
            at += unsafe;
        } else {
            masked.push_back(text[at++]);
        }
    }
    return masked;
}
