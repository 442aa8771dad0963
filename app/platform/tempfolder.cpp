// Private folders through mkdtemp, which creates them with mode 0700.
#include "tempfolder.h"

#include <QtGlobal>

#include <cstdlib>
#include <unistd.h>

namespace Platform {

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

QByteArray MakePrivateFolder(const char* prefix)
{
    QByteArray pattern = SystemTempFolder() + prefix + "XXXXXX";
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
