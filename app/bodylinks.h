// Links in the body view: a click opens web and mail links with the desktop's handler.
#pragma once

#include <QString>

class QTextEdit;
class QUrl;

// Links longer than this (encoded) are not opened: no page or mail address needs them, and the
// desktop's openers fail on them without a word.
inline constexpr int kMaxLinkBytes = 8192;

// Makes a plain click on a link of the view open it through the desktop opener that attachments
// use. Only http, https and mailto links are followed; bodies can carry links of any kind (file
// names, scripts, network shares), which stay text. The target shows in a tooltip and as the view's
// status tip while the pointer is over the link; a link whose text shows another address than it
// opens asks first, and one over kMaxLinkBytes is refused with a message.
void FollowBodyLinks(QTextEdit* view);

// Whether a link of a body is followed.
bool IsFollowedBodyLink(const QUrl& url);
// What a followed link opens: a mailto link keeps only its addresses, subject and body (a mail
// program may take "attach=" or "cc=" from it without asking).
QUrl LinkToOpen(const QUrl& url);
// Whether a link's text shows another address (web host or mail address) than the link opens.
// Text that looks like no address (most link texts) shows none.
bool ShowsOtherAddress(const QString& shownText, const QUrl& target);
