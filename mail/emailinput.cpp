// An e-mail file: scanned within the caps first, then walked as messages around its TNEF parts.
#include "emailinput.h"

#include <cerrno>
#include <system_error>

#include "emailmessage.h"
#include "tnefparts.h"

InputResult ConvertEmailInput(ConversionRun& run, int fd, bool mbox)
{
    // The walk finds the parts again as it converts; the scan only holds the file to the caps.
    const MailScan scan = FindTnefParts(fd, mbox, false);
    switch (scan.result) {
    case MailScanResult::NotMessage:
        return { InputStatus::NotTnef, 0, std::string(FactsOf(InputStatus::NotTnef).meaning) };
    case MailScanResult::CannotOpen: {
        const int error = scan.error != 0 ? scan.error : EIO;
        return { InputStatus::CannotOpen, error, std::generic_category().message(error) };
    }
    case MailScanResult::TooComplex:
        return { InputStatus::Refused, 0,
            "refused: the e-mail has too many parts, parts nested too deeply or too many header lines" };
    case MailScanResult::Message:
        break;
    }
    if (scan.mail) {
        ConvertEmails(run, *scan.mail);
    }
    return {};
}
