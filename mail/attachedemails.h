// E-mails attached to the messages of other inputs (an .eml in an Outlook item, a signed item's
// content): the reader that the front door installs for them.
#pragma once

class EmbeddedEmailReader;

// The reader for RunSettings::embeddedEmails: each e-mail, within the caps of an e-mail file, becomes
// an attached message of the message that holds it.
const EmbeddedEmailReader& AttachedEmailReader();
