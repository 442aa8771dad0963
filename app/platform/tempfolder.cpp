// Private folders through mkdtemp, which creates them with mode 0700.
#include "tempfolder.h"

#include <QtGlobal>

#include "naming.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Platform {

namespace {

constexpr qsizetype kUniqueTailBytes = 6; // mkdtemp's XXXXXX

} // namespace

QByteArray SystemTempFolder()
{
    // TMPDIR as it is: QDir::tempPath() would turn a missing folder into an empty path, that is "/".
    QByteArray folder = qgetenv("TMPDIR");
    if (folder.isEmpty()) {
        folder = "/tmp";
    }
    if (!folder.endsWith('/')) {
        folder.append('/');
    }
    return folder;
}

QByteArray PrivateFolderParent(const char* prefix)
{
    const QByteArray folder = SystemTempFolder();
    const qsizetype privateFolder = folder.size() + qsizetype(std::strlen(prefix)) + kUniqueTailBytes + 1;
    return privateFolder + kMinNameRoom > qsizetype(kMaxPathBytes) ? QByteArray("/tmp/") : folder;
}

QByteArray MakePrivateFolder(const char* prefix)
{
    QByteArray pattern = PrivateFolderParent(prefix) + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return QByteArray();
    }
    return pattern + '/';
}

void RemoveEmptyFolder(const QByteArray& path)
{
    ::rmdir(path.constData());
}

} // namespace Platform
