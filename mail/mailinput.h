// What a user opens: a TNEF stream, or an e-mail that carries TNEF parts.
#pragma once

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
