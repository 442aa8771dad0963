// A TNEF file or an e-mail: the e-mail's TNEF parts go through the engine one after the other.
#include "mailinput.h"

#include "convert.h"
#include "tnefparts.h"

int ConvertTnefOrMailFile(const char* path, int writeSwitch, const char* outputFolder)
{
    const MailScan scan = FindTnefParts(path);
    switch (scan.result) {
    case MailScanResult::NotMessage:
        return ConvertTnefFile(path, writeSwitch, outputFolder);
    case MailScanResult::CannotOpen:
        ReleaseOutputFiles();
        return kInputCannotOpen;
    case MailScanResult::TooComplex:
        ReleaseOutputFiles();
        return kInputRefused;
    case MailScanResult::Message:
        break;
    }
    ReleaseOutputFiles();
    if (scan.parts.empty()) {
        return kInputNoTnefPart;
    }
    for (const TnefPart& part : scan.parts) {
        AddTnefBytes(part.bytes.data(), part.bytes.size(), writeSwitch, outputFolder);
    }
    return kInputConverted;
}
