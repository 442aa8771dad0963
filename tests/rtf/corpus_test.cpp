// The RTF bodies of the real samples: decompressed by libytnef, read whole, their text in order.
#include "mapitags.h"
#include "rtfbody.h"
#include "rtfreader.h"
#include "tnefrecord.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// The real samples: TARNWICK_CORPUS_DIR from the environment, else the folder the build was set up with.
std::filesystem::path CorpusDir()
{
    // An empty variable counts as unset, so the build's folder is used.
    const char* overridden = std::getenv("TARNWICK_CORPUS_DIR");
    return overridden != nullptr && overridden[0] != '\0' ? overridden : TARNWICK_CORPUS_DIR;
}

// The decompressed PR_RTF_COMPRESSED body of a sample, or nothing when it has none.
QByteArray BodyOf(const std::filesystem::path& path)
{
    // fclose is the deleter, so the file is closed on every return. A failed fopen gives a null
    // pointer and an empty result.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        return {};
    }
    // The TNEF record is decoded, then its MAPI properties are searched for the binary compressed
    // RTF tag and the body is decompressed.
    TnefRecord tnef = TnefRecord::DecodeFile(file.get());
    const RtfText rtf = DecompressRtfBody(MAPIFindProperty(
        &tnef.Get().Fields().MapiProperties, mapi_tags::Tag(mapi_tags::kPtBinary, mapi_tags::kPidTagRtfCompressed)));
    // A missing property or a non-positive size gives an empty array, and the test then fails on
    // it rather than reading nothing.
    if (!rtf.data || rtf.size <= 0) {
        return {};
    }
    // The bytes are copied into the QByteArray, so nothing here points into rtf.data once it is
    // released.
    return QByteArray(reinterpret_cast<const char*>(rtf.data.get()), static_cast<qsizetype>(rtf.size));
}

// sample is a path relative to the corpus folder.
struct CorpusCase {
    const char* sample;
    // Pieces of the text, in the order they must appear.
    std::vector<const char16_t*> pieces;
};

// gtest prints this sample path in failure messages and test listings instead of the raw bytes of
// the struct.
void PrintTo(const CorpusCase& c, std::ostream* os)
{
    *os << c.sample;
}

class Corpus : public ::testing::TestWithParam<CorpusCase> { };

TEST_P(Corpus, BodyTextIsCompleteAndInOrder)
{
    const CorpusCase& c = GetParam();
    const std::filesystem::path path = CorpusDir() / c.sample;
    // A missing sample is skipped, not failed, so the suite still passes where the corpus is
    // absent.
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "sample not found: " << path;
    }
    const QByteArray body = BodyOf(path);
    ASSERT_FALSE(body.isEmpty());
    QTextDocument document;
    QTextCursor cursor(&document);
    EXPECT_EQ(ReadRtfInto(body, cursor), RtfReadStatus::Ok);
    // Laying out the whole document makes layout-time faults show up in this test as well.
    document.documentLayout()->documentSize();
    const QString text = document.toPlainText();
    // U+FFFD in the text would mean some bytes of the body could not be decoded.
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    qsizetype from = 0;
    // Each piece is searched from one past where the previous piece started, so order is enforced.
    // For example, a match at 40 makes the next search start at 41. A missing piece leaves from
    // unchanged, so the pieces after it are still checked.
    for (const char16_t* piece : c.pieces) {
        const qsizetype at = text.indexOf(QString::fromUtf16(piece), from);
        EXPECT_GE(at, 0) << "missing or out of order: " << QString::fromUtf16(piece).toStdString()
                         << "\nin:\n"
                         << text.toStdString();
        if (at >= 0) {
            from = at + 1;
        }
    }
}

const CorpusCase kCorpusCases[] = {
    { "ktnef/mapi_attach_data_obj.tnef",
        { u"Det er jo en velkjent sak at bod\u00F8damene er noe mer j\u00E5lete/velkledde",
            u"F\u00E5 tips og ideer til hud og h\u00E5r", u"fra Bod\u00F8!",
            u"sin \"Rett ombord\": Dersom du", u"Tirsdagshilsen\nVIA Flyspesialisten\nKnut",
            u"s\u00E5 stryker vi deg!", u"MIMEsweeper for the presence of computer viruses." } },
    { "tnef/MAPI_ATTACH_DATA_OBJ.tnef",
        { u"Det er jo en velkjent sak", u"haute couture-avdelingen p\u00E5 Obs", u"ta kontakt!",
            u"computer viruses." } },
    { "ktnef/umlaut-filename.tnef", { u"Habe in den Namen mal ein \u00F6 eingef\u00FCgt\u2026" } },
    { "tnef/MAPI_OBJECT.tnef",
        { u"Attached is the updated October Discounted Price List of refurbished HP products",
            u"please be quick if you really want the product.",
            u"(03) 9848 8110 or email <mailto:cspencer@leading.com.au> or <mailto:cmaio@leading.com.au>." } },
    { "tnef/data-before-name.tnef", { u"asdf" } },
    { "tnef/long-filename.tnef",
        { u"I've attached a temp. license for QARun 4.7.", u"Heather", u"-----Original Message-----",
            u"From: Mark Simpson [mailto:msimpson@numega.com]", u"Subject: license file",
            u"Who should i talk to about getting a valid license for qarun 4.7?  I need\nto install it and "
            u"cannot.",
            u"Compuware Corporation                                      msimpson@numega.com" } },
    { "tnef/missing-filenames.tnef",
        { u"Hi Stephen,", u"Sue has encountered a Date problem", u"Attached is the PRC file : generpts.scr",
            u"cheers, Liedeke", u"EOM", u"please notify postmaster@bhp.com.au." } },
    { "tnef/multi-value-attribute.tnef", { u"You received a voice mail from Curie Conf Room at 208225." } },
    { "tnef/rtf.tnef",
        { u"aafgag'alga'kgk", u"agka;kgag", u"af;kafkk'g", u"\\hge", u"adfhadhadhb\n-- Greg", u"Greg Allen",
            u"978-318-6939 (Fax)" } },
    { "tnef/triples.tnef", { u"Sample description" } },
};

// gtest allows only letters, digits and underscores in parameter names, so every other character
// becomes '_'; "tnef/rtf.tnef" gives "tnef_rtf_tnef".
INSTANTIATE_TEST_SUITE_P(Samples, Corpus, ::testing::ValuesIn(kCorpusCases), [](const auto& info) {
    std::string name = info.param.sample;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
});

// This sample's link must reach the document with its tel: target intact.
TEST(Corpus, HtmlBodyLinkKeepsItsTarget)
{
    const std::filesystem::path path = CorpusDir() / "tnef/multi-value-attribute.tnef";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "sample not found: " << path;
    }
    QTextDocument document;
    QTextCursor cursor(&document);
    // The read status is not checked here; only the link format on the found text matters.
    ReadRtfInto(BodyOf(path), cursor);
    const QTextCursor found = document.find(QStringLiteral("208225"));
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.charFormat().anchorHref(), u"tel:208225");
}

} // namespace
