// Break opportunities in long runs and continuation paragraphs: nothing of the text or its formats
// lost, and every piece small enough to lay out in linear time.
#include "documentload.h"
#include "layoutbreaks.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextList>

#include <stop_token>

#include <gtest/gtest.h>

namespace {

// The zero-width space is the break opportunity the tests look for. A text counts as changed
// exactly when it holds one, and removing every one must give back the text that was put in.
constexpr QChar kZeroWidthSpace(0x200B);

// Builds a run of lowercase letters with no space, cycling through the alphabet. For example,
// Letters(28) gives "abcdefghijklmnopqrstuvwxyzab". The result is one unbroken word of exactly
// count characters.
QString Letters(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QChar(u'a' + i % 26);
    }
    return text;
}

// Takes the text by value, so the removal changes only the copy. Stripping the inserted breaks
// lets a result be compared with the text as written.
QString WithoutBreaks(QString text)
{
    return text.remove(kZeroWidthSpace);
}

// The longest stretch of a paragraph without a line-break opportunity.
int LongestRun(const QString& text)
{
    // Line boundaries mark where a line may end, so the distance between two consecutive
    // boundaries is one unbreakable piece. For "ab cd" the boundaries are 3 and 5, giving pieces
    // of 3 and 2, and 3 is returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    int longest = 0;
    qsizetype previous = 0;
    // toNextBoundary returns -1 once no boundary is left, which ends the loop. The last boundary
    // is the end of the text, so the final piece is counted too.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        longest = std::max(longest, static_cast<int>(next - previous));
        previous = next;
    }
    return longest;
}

TEST(LayoutBreaks, LongRunsGetBreakOpportunitiesAndKeepTheirText)
{
    // Each case gives a name for the trace, the input, and whether AddLayoutBreaks must insert
    // anything. A run exactly at kMaxUnbrokenRun must be left alone, and one character more must
    // be cut.
    const struct {
        const char* name;
        QString text;
        bool changed;
    } cases[] = {
        { "a run at the limit stays", Letters(rtf::kMaxUnbrokenRun), false },
        { "words with spaces stay", QString("word ").repeated(500), false },
        { "a run one over the limit", Letters(rtf::kMaxUnbrokenRun + 1), true },
        { "a megabyte word", Letters(1 << 20), true },
        { "characters beyond U+FFFF are not cut", QString::fromUtf8("\xF0\x9D\x90\x80").repeated(400), true },
        { "combining marks stay with their letter", QString::fromUtf8("e\xCC\x81").repeated(400), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        QTextCursor(&document).insertText(c.text);
        rtf::AddLayoutBreaks(document);
        const QString result = document.toPlainText();
        EXPECT_EQ(result.contains(kZeroWidthSpace), c.changed);
        // Paragraph separators and newlines are removed as well, because a long paragraph may be
        // continued in further blocks, which toPlainText joins with newlines. With those and the
        // breaks gone, the text must match the input exactly.
        EXPECT_EQ(WithoutBreaks(result).remove(QChar::ParagraphSeparator).remove('\n'), c.text);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // QTextBlock::length counts the block's own separator, hence the minus one. A block
            // may overshoot kMaxParagraphChars by at most one unbroken run.
            EXPECT_LE(LongestRun(block.text()), rtf::kMaxUnbrokenRun);
            EXPECT_LE(block.length() - 1, rtf::kMaxParagraphChars + rtf::kMaxUnbrokenRun);
        }
        // Every inserted break must be followed by a character. That character must not be a low
        // surrogate, which would split a pair, or a combining mark, which would part it from its
        // letter.
        for (qsizetype i = result.indexOf(kZeroWidthSpace); i >= 0;
             i = result.indexOf(kZeroWidthSpace, i + 1)) {
            // An assertion rather than an expectation, because a break at the very end would make
            // the next line read past the string.
            ASSERT_LT(i + 1, result.size());
            EXPECT_FALSE(result.at(i + 1).isLowSurrogate() || result.at(i + 1).isMark()) << i;
        }
    }
}

TEST(LayoutBreaks, FormatsAndLinksKeepTheirCharacters)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref("https://example.org/");
    // The bold lowercase run and the uppercase link run touch with no space, so together they make
    // one 600-letter word.
    cursor.insertText(Letters(300), bold);
    cursor.insertText(Letters(300).toUpper(), link);
    rtf::AddLayoutBreaks(document);

    int boldLetters = 0;
    int linkLetters = 0;
    // Only the first block's fragments are walked, so the two counts of 300 also require that
    // every letter stays in that block.
    for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString letters = WithoutBreaks(fragment.text());
        // The letter case shows which run a character came from. An uppercase letter in a bold
        // fragment would mean a cut gave link characters the bold format.
        if (fragment.charFormat().fontWeight() == QFont::Bold) {
            EXPECT_EQ(letters, letters.toLower());
            boldLetters += letters.size();
        } else {
            EXPECT_EQ(fragment.charFormat().anchorHref(), "https://example.org/");
            EXPECT_EQ(letters, letters.toUpper());
            linkLetters += letters.size();
        }
    }
    EXPECT_EQ(boldLetters, 300);
    EXPECT_EQ(linkLetters, 300);
}

TEST(LayoutBreaks, LongParagraphsContinueInParagraphsOfTheirFormat)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat spaced;
    spaced.setTopMargin(12);
    spaced.setBottomMargin(12);
    spaced.setTextIndent(20);
    spaced.setAlignment(Qt::AlignRight);
    cursor.setBlockFormat(spaced);
    // "many words " is 11 characters, and 4000 repeats give 44,000.
    const QString paragraph = QString("many words ").repeated(4000); // 44,000 characters
    cursor.insertText(paragraph);
    cursor.insertBlock();
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // Makes the second paragraph a bulleted list item, so its continuations can be checked for
    // list membership.
    cursor.createList(bullets);
    cursor.insertText(paragraph);
    rtf::AddLayoutBreaks(document);

    std::vector<QTextBlock> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        blocks.push_back(block);
        EXPECT_LE(block.length() - 1, rtf::kMaxParagraphChars);
    }
    // Three blocks per paragraph. This count follows from the length of 44,000 and the value of
    // kMaxParagraphChars.
    ASSERT_EQ(blocks.size(), 6u);
    QString first;
    for (int i = 0; i < 3; ++i) {
        first += blocks[i].text();
        EXPECT_EQ(blocks[i].blockFormat().alignment(), Qt::AlignRight);
        // Only the first piece keeps the top margin and first-line indent, and only the last keeps
        // the bottom margin. Without this, the split paragraph would show extra space and indents
        // at every cut.
        EXPECT_EQ(blocks[i].blockFormat().topMargin(), i == 0 ? 12 : 0);
        EXPECT_EQ(blocks[i].blockFormat().bottomMargin(), i == 2 ? 12 : 0);
        EXPECT_EQ(blocks[i].blockFormat().textIndent(), i == 0 ? 20 : 0);
    }
    // The pieces, joined without separators, must give the paragraph back, so a cut neither adds
    // nor drops characters.
    EXPECT_EQ(first, paragraph);
    // The rest of a list item is no new item.
    ASSERT_NE(blocks[3].textList(), nullptr);
    // A count of 1 means the continuations added no bullets to the list.
    EXPECT_EQ(blocks[3].textList()->count(), 1);
    EXPECT_EQ(blocks[4].textList(), nullptr);
    EXPECT_EQ(blocks[5].textList(), nullptr);
}

} // namespace

// A cancelled load stops reading and cutting a long body where it is, rather than finishing it.
TEST(LayoutBreaks, AStopEndsReadingAndCuttingEarly)
{
    // Each "\b word\b0 " gives "word " in the text, so 20,000 of them read to about 100,000
    // characters. That is why the whole document is expected to exceed 50,000.
    QByteArray rtf("{\\rtf1\\ansi ");
    for (int i = 0; i < 20000; ++i) {
        rtf += "\\b word\\b0 ";
    }
    rtf += "}";
    std::stop_source stopped;
    // The stop is requested before either call, so the first check of the token in the reader or
    // in AddLayoutBreaks already sees it.
    stopped.request_stop();

    QTextDocument whole;
    QTextCursor wholeCursor(&whole);
    EXPECT_EQ(ReadRtfInto(rtf, wholeCursor), RtfReadStatus::Ok);
    QTextDocument cut;
    QTextCursor cutCursor(&cut);
    // The status of the stopped read is not checked, only how much text it produced.
    ReadRtfInto(rtf, cutCursor, {}, stopped.get_token());
    EXPECT_GT(whole.characterCount(), 50000);
    EXPECT_LT(cut.characterCount(), whole.characterCount() / 2);

    // A single 100,000-letter word would be cut if AddLayoutBreaks ran to the end. With the stop
    // already requested, the text must come back unchanged.
    const QString word = Letters(100000);
    QTextDocument document;
    QTextCursor(&document).insertText(word);
    rtf::AddLayoutBreaks(document, stopped.get_token());
    EXPECT_EQ(document.toPlainText(), word);
}
