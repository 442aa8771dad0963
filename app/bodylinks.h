// Links in the body view: a click opens web and mail links with the desktop's handler.
#pragma once

class QTextEdit;
class QUrl;

// Makes a plain click on a link of the view open it through the desktop opener that attachments
// use. Only http, https and mailto links are followed; bodies can carry links of any kind (file
// names, scripts, network shares), which stay text.
void FollowBodyLinks(QTextEdit* view);

// Whether a link of a body is followed.
bool IsFollowedBodyLink(const QUrl& url);
