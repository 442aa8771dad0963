// The per-user XDG registration that makes ".dat" files open in this program.
#pragma once

#include <QString>

namespace Platform {

inline constexpr char kTnefMimeType[] = "application/vnd.ms-tnef";
inline constexpr char kDesktopEntryId[] = "tarnwick.desktop";

// Writes, in the user's own data and config folders: a desktop entry whose only action runs
// `programPath` with the opened file's path as its single argument, a MIME package that gives
// "*.dat" the TNEF type, and the user's default application for that type. Refreshes the MIME and
// desktop caches in the background when their sources changed and the tools exist. Failures are
// silent: the program starts normally without the association, as it does when the path cannot be
// written into a desktop entry (see DesktopExecLine).
void RegisterDatAssociation(const QString& programPath);

// The desktop entry's Exec value for a program path: the path quoted and escaped as the freedesktop
// desktop entry format wants it, then the single-file placeholder. Empty when the path holds a
// control character, which no string value of a desktop entry may hold.
QString DesktopExecLine(const QString& programPath);

} // namespace Platform
