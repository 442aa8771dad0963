// The conversion run of the main window: the engine's, after a look at what the file is.
#pragma once

// Returned by ConvertTnefSource for a file that opens but neither starts with a TNEF signature nor
// is an e-mail (apart from the MailInputStatus values an e-mail gives).
constexpr int kNotTnefStream = -4;

// As ConvertTnefOrMailFile, but a file that cannot be read gives -1 with errno telling why (EISDIR
// for a folder), and one that holds no TNEF stream and is no e-mail gives kNotTnefStream; neither
// runs the engine.
int ConvertTnefSource(const char* path, int writeSwitch, const char* outputFolder);
