// The bookkeeping of one conversion run.
#include "conversionrun.h"

#include <algorithm>
#include <system_error>

namespace {

// Lowers ASCII A to Z only, so "Report.TXT" and "report.txt" collide, while other bytes, UTF-8
// included, are compared unchanged.
std::string FoldAsciiCase(std::string_view path)
{
    std::string folded(path);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

} // namespace

ConversionRun::ConversionRun(RunSettings settings)
    : m_settings(std::move(settings))
{
    m_readBudget.left = m_settings.readBudget;
}

bool ConversionRun::Register(std::string path, std::uint64_t size, ProducedKind kind, std::string sentName)
{
    // A path whose folded form is already taken is refused and nothing is added.
    if (!m_foldedPaths.insert(FoldAsciiCase(path)).second) {
        return false;
    }
    m_files.push_back({ kind, std::move(path), size, OpenMessage(), m_part, std::move(sentName), 0, {} });
    return true;
}

bool ConversionRun::RegisterContent(
    std::string path, std::uint64_t size, ProducedKind kind, std::string sentName, std::string_view content)
{
    if (!Register(std::move(path), size, kind, std::move(sentName))) {
        return false;
    }
    // The written size and content type are set only once the path is registered; the type only
    // when the settings give a contentType function.
    m_files.back().written = content.size();
    if (m_settings.contentType) {
        m_files.back().mime = m_settings.contentType(content);
    }
    return true;
}

bool ConversionRun::IsRegistered(std::string_view path) const
{
    return m_foldedPaths.contains(FoldAsciiCase(path));
}

void ConversionRun::RecordFailure(const std::string& path, int error)
{
    m_failures.push_back({ path, std::generic_category().message(error) });
}

void ConversionRun::RecordDamage(std::uint64_t offset, const std::string& what, StreamFault fault)
{
    // For example, a checksum fault at byte 100 of message 2 in part "p" reads "warning: p: the
    // TNEF stream attached to message 2 has a wrong checksum at byte 100: " followed by what.
    // Framing faults get no "warning: " prefix.
    DamagedStream warning { offset, m_part, OpenMessage(), {}, fault };
    // Said as a warning where the stream was read whole: standard error then reads "warning: ...".
    if (fault != StreamFault::Framing) {
        warning.text = "warning: ";
    }
    if (!m_part.empty()) {
        warning.text += m_part + ": ";
    }
    warning.text += warning.message < 0
        ? std::string("the TNEF stream")
        : "the TNEF stream attached to message " + std::to_string(warning.message);
    warning.text += fault == StreamFault::Framing ? " is damaged at byte "
        : fault == StreamFault::Checksum          ? " has a wrong checksum at byte "
                                                  : " ends with padding at byte ";
    warning.text += std::to_string(offset) + ": " + what;
    m_damage.push_back(std::move(warning));
}

const DamagedStream* ConversionRun::ShownDamage() const
{
    // Returns the first framing damage, else the first checksum damage; any other fault is never
    // shown.
    for (const StreamFault fault : { StreamFault::Framing, StreamFault::Checksum }) {
        const auto found = std::find_if(m_damage.begin(), m_damage.end(),
            [fault](const DamagedStream& damage) { return damage.fault == fault; });
        if (found != m_damage.end()) {
            return &*found;
        }
    }
    return nullptr;
}

int ConversionRun::NextSuffix(const std::string& key) const
{
    const auto found = m_nextSuffix.find(FoldAsciiCase(key));
    // A key not taken before starts at suffix 1; keys are folded like paths.
    return found == m_nextSuffix.end() ? 1 : found->second;
}

void ConversionRun::TakeSuffix(const std::string& key, int suffix)
{
    m_nextSuffix[FoldAsciiCase(key)] = suffix + 1;
}

void ConversionRun::EndMessage()
{
    // An EndMessage with no open message does nothing.
    if (!m_openMessages.empty()) {
        m_openMessages.pop_back();
    }
}

int ConversionRun::BeginNewMessage(MessageSummary summary)
{
    summary.parent = OpenMessage();
    // The parent is the message open now; depth is 0 with no parent, else one more than the
    // parent's.
    summary.depth = summary.parent < 0 ? 0 : m_summaries[static_cast<std::size_t>(summary.parent)].depth + 1;
    m_summaries.push_back(std::move(summary));
    const int index = static_cast<int>(m_summaries.size() - 1);
    BeginMessage(index);
    return index;
}

std::size_t ConversionRun::HeldBodyLimit() const
{
    // A run that counted no TNEF bytes (an e-mail without a TNEF part) keeps the setting's.
    if (m_inputBytes == 0) {
        return m_settings.heldBodyBudget;
    }
    // The smaller of the setting and the input size plus an allowance; for example, with a setting
    // of 100, input 10 and allowance 5, the limit is 15.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(m_settings.heldBodyBudget, m_inputBytes + m_settings.heldBodyOverInput));
}

bool ConversionRun::ReserveBodyBytes(std::size_t size)
{
    const std::size_t limit = HeldBodyLimit();
    // The first test keeps limit - held from wrapping when more is already held than the limit.
    // With limit 10 and 4 held, size 6 fits and size 7 is refused.
    if (m_heldBodyBytes > limit || size > limit - m_heldBodyBytes) {
        return false;
    }
    m_heldBodyBytes += size;
    return true;
}

void ConversionRun::ReleaseBodyBytes(std::size_t size)
{
    // Releasing more than is held leaves zero.
    m_heldBodyBytes -= size < m_heldBodyBytes ? size : m_heldBodyBytes;
}

void ConversionRun::NoteBodyOverBudget(std::string_view what, std::size_t size)
{
    AddWarning(std::string(what) + " (" + std::to_string(size)
        + " bytes) is left out: the bodies of this file would take more than "
        + std::to_string(HeldBodyLimit()) + " bytes.");
}

void ConversionRun::AddWarning(std::string text)
{
    // A text already given is not added again; the order of first sight is kept.
    if (std::find(m_warnings.begin(), m_warnings.end(), text) == m_warnings.end()) {
        m_warnings.push_back(std::move(text));
    }
}

InputStatus ConversionRun::JudgedStatus() const
{
    // An unconverted result keeps its own status. After that, write failures come before damage
    // and warnings.
    if (!m_result.Converted()) {
        return m_result.status;
    }
    if (!m_failures.empty()) {
        return InputStatus::NotAllWritten;
    }
    if (ShownDamage() || !m_warnings.empty()) {
        return InputStatus::ConvertedInPart;
    }
    return InputStatus::Converted;
}
