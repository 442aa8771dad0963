// What a user opens: a TNEF stream, or an e-mail that carries TNEF parts.
#pragma once

#include <string>
#include <vector>

struct MailScan;

enum MailInputStatus : int {
    kInputConverted = 0,
    kInputCannotOpen = -1,
    kInputNoTnefPart = -2, // an e-mail without any TNEF part
    kInputRefused = -3, // an e-mail over the caps on parts or nesting
};

// Like ConvertTnefFile, but a file that is an e-mail has each of its TNEF parts converted in the
// message's order into the same folder, as if each had been opened on its own; the output-file
// list then holds the files of all of them. Returns a MailInputStatus.
int ConvertTnefOrMailFile(const char* path, int writeSwitch, const char* outputFolder);

// The same for a file whose scan (FindTnefParts) the caller has made already.
int ConvertScannedInput(const MailScan& scan, const char* path, int writeSwitch, const char* outputFolder);

// For the output-file list of the last run (newest first, as the list runs): the e-mail part each
// file came from ("section 2.1": its MIME section number), or an empty text for a file that came from no
// part. Empty when the last input was no e-mail.
std::vector<std::string> OutputFileParts();
