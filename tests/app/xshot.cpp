// Takes a screenshot of a real X display once a window has appeared and settled, and saves it as PNG.
// Exits 0 when a window showed up (the picture is not one flat colour), 1 otherwise.
// Usage: xshot OUTPUT.png [SECONDS to wait for a window] [MILLISECONDS to let it settle]
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// Pixels that differ from the top-left one: the empty X root is one flat colour.
qsizetype ChangedPixels(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    qsizetype changed = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            changed += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    return changed;
}

QImage GrabRoot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: xshot OUTPUT.png [SECONDS] [SETTLE-MS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20;
    const int settleMs = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 2000;
    QDeadlineTimer deadline(seconds * 1000);
    QImage image = GrabRoot();
    while (ChangedPixels(image) < 10000 && !deadline.hasExpired()) {
        QThread::msleep(200);
        image = GrabRoot();
    }
    // Let the load and the first paints finish before the picture is taken.
    QThread::msleep(static_cast<unsigned long>(std::max(settleMs, 0)));
    image = GrabRoot();
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 2;
    }
    const qsizetype changed = ChangedPixels(image);
    std::printf(
        "%lld pixels of %dx%d changed\n", static_cast<long long>(changed), image.width(), image.height());
    return changed >= 10000 ? 0 : 1;
}
