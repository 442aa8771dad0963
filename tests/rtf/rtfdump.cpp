// rtfdump FILE [--html]: prints the plain text (or the HTML) of the document the RTF reader builds
// from FILE, for checking bodies by eye and from scripts. Exits 1 when the file cannot be read, 2 when
// it was read as damaged RTF.
#include "rtfreader.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const char* path = nullptr;
    bool html = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--html") == 0) {
            html = true;
        } else if (!path) {
            path = argv[i];
        }
    }
    if (!path) {
        std::fprintf(stderr, "usage: rtfdump FILE [--html]\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "rtfdump: cannot read %s\n", path);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    const RtfReadStatus status = ReadRtfInto(bytes, cursor);
    const QByteArray out = (html ? document.toHtml() : document.toPlainText()).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    std::fputc('\n', stdout);
    if (status == RtfReadStatus::NotRtf) {
        std::fprintf(stderr, "rtfdump: not RTF, shown as plain text\n");
    }
    return status == RtfReadStatus::Damaged ? 2 : 0;
}
