// The font table of a document: each font's name and code page.
#pragma once

#include <QString>

#include <unordered_map>

namespace rtf {

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's code page; a symbol font's as its name gives it
};

// Reads \fonttbl: entries start with \fN, take \fcharset or \cpg, and end their name at a semicolon.
// The name's text comes through the reader's text sink (it is decoded in the entry's code page) into
// PendingName(); the reader flushes the sink before each Commit.
class FontTable {
public:
    void Begin() { m_entry = -1; }
    void StartEntry(int font)
    {
        m_entry = font;
        m_entryCodePage = 0;
    }
    void SetEntryCodePage(int codePage) { m_entryCodePage = codePage; }
    // The code page of the entry being read, 0 when it has none of its own.
    int EntryCodePage() const { return m_entryCodePage; }
    QString& PendingName() { return m_name; }
    // Gives the pending name to the entry being read.
    void Commit();

    const FontEntry* Find(int font) const;

private:
    std::unordered_map<int, FontEntry> m_fonts;
    int m_entry = -1;
    int m_entryCodePage = 0;
    QString m_name;
};

} // namespace rtf
