// The README's outcomes and exit statuses are the table's: a status added or renamed in one place
// and not the other fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "inputstatus.h"

namespace {

std::string ReadReadme()
{
    std::ifstream in(TARNWICK_README);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The words in backticks between `from` and the first `to` after it.
std::vector<std::string> QuotedWords(const std::string& text, std::size_t from, std::size_t to)
{
    std::vector<std::string> words;
    for (std::size_t open = text.find('`', from); open < to; open = text.find('`', open)) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos || close > to) {
            break;
        }
        words.push_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

TEST(InputStatus, ReadmeListsEveryOutcomeAndExitStatusOfTheTable)
{
    const std::string readme = ReadReadme();
    ASSERT_FALSE(readme.empty()) << TARNWICK_README;

    // "its `outcome` (`converted`, `converted_in_part`, ... or `damaged_item`...)", across lines.
    const std::string lead = "its `outcome` (";
    const std::size_t list = readme.find(lead);
    ASSERT_NE(list, std::string::npos);
    const std::size_t end = readme.find(')', list + lead.size());
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> names;
    for (const InputStatusFacts& facts : kInputStatuses) {
        names.emplace_back(facts.name);
    }
    EXPECT_EQ(QuotedWords(readme, list + lead.size(), end), names);

    // The exit status table: "| 0 | ... |" rows, and 2 for usage errors, which is no input's.
    std::set<int> rows;
    for (std::size_t row = readme.find("\n| "); row != std::string::npos;
         row = readme.find("\n| ", row + 1)) {
        const char digit = row + 4 < readme.size() ? readme[row + 3] : '\0';
        if (digit >= '0' && digit <= '9' && readme.compare(row + 4, 3, " | ") == 0) {
            rows.insert(digit - '0');
        }
    }
    std::set<int> statuses { 2 };
    for (const InputStatusFacts& facts : kInputStatuses) {
        statuses.insert(facts.exitStatus);
    }
    EXPECT_EQ(rows, statuses);
}

TEST(InputStatus, EveryStatusHasItsOwnNameAndFactsOfFindsIt)
{
    std::set<std::string_view> names;
    for (const InputStatusFacts& facts : kInputStatuses) {
        EXPECT_TRUE(names.insert(facts.name).second) << facts.name;
        EXPECT_EQ(&FactsOf(facts.status), &facts);
        EXPECT_FALSE(facts.meaning.empty()) << facts.name;
    }
}

} // namespace
