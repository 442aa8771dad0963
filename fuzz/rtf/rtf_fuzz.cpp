// Fuzz target for the RTF reader: any bytes read into a laid-out document must neither crash nor
// misbehave, whatever they claim.
#include "layoutbreaks.h"
#include "rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArrayView>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

namespace {

void EnsureApplication()
{
    if (QGuiApplication::instance()) {
        return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rtf_fuzz";
    static char* argv[] = { name, nullptr };
    // Kept for the life of the process: destroying it from an exit handler, after Qt's own globals
    // are gone, would crash.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

} // namespace

// The application is never destroyed, so the fontconfig patterns that Qt's font database holds for
// the life of the process would be reported as leaks at exit; every other leak is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnsureApplication();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadRtfInto(bytes, cursor);
    // A second body after the first, as the body view streams them.
    ReadRtfInto(bytes, cursor);
    // Cut for layout as the body view does.
    rtf::AddLayoutBreaks(document);
    document.documentLayout()->documentSize();
    return 0;
}
