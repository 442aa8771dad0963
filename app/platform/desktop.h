// Desktop services: opening files and links with the desktop's handlers, the default browser, and
// the types of file that would run code when opened.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace Platform {

// Opens a file or link with the desktop's handler for its type; false when nothing took it.
bool OpenWithDesktop(const QUrl& url);

// Tests: replaces the desktop's handler (an empty function restores it).
void SetUrlOpenerForTesting(std::function<bool(const QUrl&)> opener);

// The default web browser's command line (its desktop entry's Exec, cut before the first file or
// URL placeholder) as program and arguments; empty when no default browser is set.
QStringList DefaultBrowserCommand();

// Starts a program without waiting for it; false when it could not be started.
bool StartDetached(const QStringList& command);

// Whether opening a file of this MIME type with the desktop's handler would run code: executables,
// scripts, desktop entries, installers and packages.
bool TypeRunsCode(const QString& mimeTypeName);

// Whether the program can reach a display: one named in the environment (DISPLAY, WAYLAND_DISPLAY),
// or a platform plugin chosen with QT_QPA_PLATFORM or -platform that needs none (offscreen, vnc).
bool DisplayAvailable(const QStringList& arguments);

} // namespace Platform
