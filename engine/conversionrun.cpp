// The bookkeeping of one conversion run.
#include "conversionrun.h"

#include <system_error>

namespace {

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
}

bool ConversionRun::Register(std::string path, std::uint64_t size, ProducedKind kind, std::string sentName)
{
    if (!m_foldedPaths.insert(FoldAsciiCase(path)).second) {
        return false;
    }
    m_files.push_back({ kind, std::move(path), size, OpenMessage(), m_part, std::move(sentName) });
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

int ConversionRun::NextSuffix(const std::string& key) const
{
    const auto found = m_nextSuffix.find(FoldAsciiCase(key));
    return found == m_nextSuffix.end() ? 1 : found->second;
}

void ConversionRun::TakeSuffix(const std::string& key, int suffix)
{
    m_nextSuffix[FoldAsciiCase(key)] = suffix + 1;
}

void ConversionRun::EndMessage()
{
    if (!m_openMessages.empty()) {
        m_openMessages.pop_back();
    }
}

bool ConversionRun::ReserveBodyBytes(std::size_t size)
{
    if (size > kMaxHeldBodyBytes - m_heldBodyBytes) {
        return false;
    }
    m_heldBodyBytes += size;
    return true;
}
