// An Output that records what the reader hands over, so tests can check the event sequence.
#pragma once

#include "parser.h"
#include "rtfoutput.h"

#include <QStringList>

#include <vector>

// One Text call: the characters and the format they were handed with.
struct RecordedRun {
    QString text;
    rtf::CharFormat format;
};

// Each callback appends a marker to the transcript: ¶ for a paragraph end, ↵ for a line break,
// [page], "[row edges]", | for a cell end, [/row], [/table], [place n], [html]. Tests can then
// compare one string, while runs, paragraphs, html and last keep the details.
class RecordingOutput final : public rtf::Output {
public:
    void Text(const QString& text, const rtf::CharFormat& format) override
    {
        runs.push_back({ text, format });
        transcript += text;
    }
    void EndParagraph(const rtf::ParaFormat& format) override
    {
        paragraphs.push_back(format);
        transcript += u"\u00B6";
    }
    void LineBreak() override { transcript += u"\u21B5"; }
    // A page break also records its paragraph format, so paragraphs gains one entry per page as
    // well as per paragraph end.
    void PageBreak(const rtf::ParaFormat& format) override
    {
        paragraphs.push_back(format);
        transcript += u"[page]";
    }
    void Picture(rtf::PictureKind kind, const QByteArray& data, int widthTwips, int heightTwips) override
    {
        // Any kind other than Png is written as "jpeg", and sizes print in twips as given.
        transcript += QStringLiteral("[%1 %2 bytes %3x%4]")
                          .arg(kind == rtf::PictureKind::Png ? QStringLiteral("png") : QStringLiteral("jpeg"))
                          .arg(data.size())
                          .arg(widthTwips)
                          .arg(heightTwips);
    }
    void StartTableRow(const std::vector<int>& cellRightEdges) override
    {
        QStringList edges;
        for (const int edge : cellRightEdges) {
            edges << QString::number(edge);
        }
        transcript += QStringLiteral("[row ") + edges.join(u',') + QStringLiteral("]");
    }
    void AttachmentPlace(int place) override { transcript += QStringLiteral("[place %1]").arg(place); }
    void EndTableCell(const rtf::ParaFormat&) override { transcript += u"|"; }
    void EndTableRow() override { transcript += u"[/row]"; }
    void EndTable() override { transcript += u"[/table]"; }
    void Html(const QString& text) override
    {
        html = text;
        transcript += u"[html]";
    }
    // Finish adds nothing to the transcript. It only keeps the format of the text that followed
    // the last paragraph end.
    void Finish(const rtf::ParaFormat& format) override { last = format; }

    // Runs that hold the given text.
    const RecordedRun* RunWith(const QString& text) const
    {
        // Matches by substring and returns the first match in reading order, or null. The pointer
        // is into runs and stays valid only while runs is not changed.
        for (const RecordedRun& run : runs) {
            if (run.text.contains(text)) {
                return &run;
            }
        }
        return nullptr;
    }

    QString transcript;
    QString html;
    std::vector<RecordedRun> runs;
    std::vector<rtf::ParaFormat> paragraphs;
    rtf::ParaFormat last;
};

inline RecordingOutput Record(const QByteArray& rtf, RtfReadStatus* status = nullptr)
{
    RecordingOutput output;
    // Reads into a fresh output. The status is reported only when a pointer is given, and the
    // output is returned in either case.
    const RtfReadStatus result = rtf::Read(rtf, output);
    if (status) {
        *status = result;
    }
    return output;
}
