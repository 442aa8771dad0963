// A TNEF file or an e-mail: the e-mail is walked as a message, its TNEF parts through the engine.
#include "mailinput.h"

#include <cerrno>
#include <system_error>

#include "convert.h"
#include "emailmessage.h"
#include "outlookitems.h"
#include "tnefparts.h"

InputResult ConvertTnefOrMailFile(ConversionRun& run, const char* path)
{
    // An Outlook item is told by its content, before the e-mail scan reads the whole file.
    if (std::optional<InputResult> item = ConvertIfOutlookItem(run, path)) {
        return *item;
    }
    return ConvertScannedInput(run, FindTnefParts(path), path);
}

InputResult ConvertScannedInput(ConversionRun& run, const MailScan& scan, const char* path)
{
    switch (scan.result) {
    case MailScanResult::NotMessage:
        return ConvertTnefPath(run, path);
    case MailScanResult::CannotOpen: {
        const int error = scan.error != 0 ? scan.error : ENOENT;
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
