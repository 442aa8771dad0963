// Field instruction words and HYPERLINK targets (RTF 1.9.1, fields).
#include "fieldinstruction.h"

#include <vector>

namespace rtf {

namespace {

// Splits a field instruction into words; quoted words keep their spaces.
std::vector<QString> SplitInstruction(const QString& instruction)
{
    // Words in order; a quoted word becomes one word without its quotes, even when it is empty.
    std::vector<QString> words;
    qsizetype i = 0;
    const qsizetype n = instruction.size();
    while (i < n) {
        while (i < n && instruction[i].isSpace()) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        QString word;
        if (instruction[i] == u'"') {
            ++i;
            // An unclosed quote takes the rest of the instruction as its word.
            while (i < n && instruction[i] != u'"') {
                word.append(instruction[i++]);
            }
            // Steps over the closing quote. With none, i passes n and the outer loop ends.
            ++i;
        } else {
            while (i < n && !instruction[i].isSpace()) {
                word.append(instruction[i++]);
            }
        }
        words.push_back(word);
    }
    return words;
}

} // namespace

QString HyperlinkTarget(const QString& instruction)
{
    const std::vector<QString> words = SplitInstruction(instruction);
    // Only an instruction whose first word is HYPERLINK, in any case, has a target.
    if (words.empty() || words[0].compare(u"HYPERLINK", Qt::CaseInsensitive) != 0) {
        return {};
    }
    QString address;
    QString anchor;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word.startsWith(u'\\')) {
            const QString name = word.mid(1).toLower();
            // These switches take the next word as their argument, so that word is never read as
            // the address. Only \l's argument is kept. Any other switch, or one of these as the
            // last word, stands alone.
            if ((name == u"l" || name == u"o" || name == u"t" || name == u"m") && i + 1 < words.size()) {
                if (name == u"l") {
                    anchor = words[i + 1];
                }
                ++i;
            }
            continue;
        }
        // The first word that is not a switch is the address; later ones are dropped. Example:
        // HYPERLINK "page.htm" \l "top" gives "page.htm#top", and an instruction with only \l
        // "top" gives "#top".
        if (address.isEmpty()) {
            address = word;
        }
    }
    if (!anchor.isEmpty()) {
        return address + u'#' + anchor;
    }
    return address;
}

} // namespace rtf
