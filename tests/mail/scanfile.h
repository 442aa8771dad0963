// The e-mail scan on a file of the tests, opened and recognised by the front door as the product does.
#pragma once

#include <string>

#include "inputfile.h"
#include "inputkind.h"
#include "tnefparts.h"

// NotMessage for a file the front door does not take for an e-mail; CannotOpen with the errno value
// for one it cannot open.
inline MailScan ScanFile(const std::string& path)
{
    InputFile input;
    MailScan scan;
    if (const InputResult opened = OpenInput(path, input); !opened.Converted()) {
        scan.result = MailScanResult::CannotOpen;
        scan.error = opened.error;
        return scan;
    }
    const InputKind kind = KindOf(input);
    if (kind != InputKind::Email && kind != InputKind::Mbox) {
        scan.result = MailScanResult::NotMessage;
        return scan;
    }
    return FindTnefParts(input.Descriptor(), kind == InputKind::Mbox);
}
