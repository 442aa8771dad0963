// The README's outcomes and exit statuses are the table's: a status added or renamed in one place
// and not the other fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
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

TEST(InputStatus, ReadmeListsEveryOutcomeAndExitStatusOfTheTable)
{
    const std::string readme = ReadReadme();
    ASSERT_FALSE(readme.empty()) << TARNWICK_README;

    // "its `outcome` (`converted`, `converted_in_part`, ... or `damaged_item`)", across lines.
    std::smatch list;
    ASSERT_TRUE(std::regex_search(readme, list, std::regex("its `outcome` \\(([^)]*)\\)")));
    std::vector<std::string> listed;
    const std::string words = list[1];
    const std::regex word("`([a-z_]+)`");
    for (auto it = std::sregex_iterator(words.begin(), words.end(), word); it != std::sregex_iterator();
         ++it) {
        listed.push_back((*it)[1]);
    }
    std::vector<std::string> names;
    for (const InputStatusFacts& facts : kInputStatuses) {
        names.emplace_back(facts.name);
    }
    EXPECT_EQ(listed, names);

    // The exit status table: "| 0 | ... |" rows, and 2 for usage errors, which is no input's.
    std::set<int> rows;
    const std::regex row("\n\\| ([0-9]) \\| ");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row); it != std::sregex_iterator();
         ++it) {
        rows.insert(std::stoi((*it)[1]));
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
