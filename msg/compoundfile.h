// Compound files (MS-CFB) through libgsf: owning handles, opening, checked whole-stream reads, and
// copying a storage into a compound file of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include "bytes.h"
#include "readbudget.h"

struct GObjectUnref {
    void operator()(void* object) const;
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// An open compound file and what its streams may still give. Every sector belongs to one stream, so
// all streams together hold no more than the file: a crafted directory whose streams share sectors
// cannot make the reader take more than that.
struct CompoundFile {
    std::vector<char> readBuffer; // the stdio buffer of a file's source, which it outlives
    GObjectPtr<GsfInput> source;
    GObjectPtr<GsfInfile> root;
    std::uint64_t fileSize = 0;
    std::uint64_t unread = 0; // bytes that streams may still be read for
    // What the run lets the reading take: its stop token, asked between properties, and its
    // bookkeeping budget (null for none), charged for what the record holds.
    std::stop_token stop;
    ReadBudget* budget = nullptr;
    // Children that the directory names but that cannot be opened (a looping sector chain).
    std::uint64_t unopenable = 0;
    // The bytes of a file read in place (they outlive what is read from them); empty otherwise.
    ByteSpan inPlace;

    // Takes `cost` from the budget; false when it has run out.
    bool Charge(std::uint64_t cost) { return !budget || budget->Take(cost); }
};

enum class CompoundOpen { Opened, NotCompound, Damaged };

// The bytes must outlive the compound file.
CompoundOpen OpenCompoundMemory(ByteSpan bytes, CompoundFile& file);
// The compound file open at `fd`, read from its start; the descriptor stays the caller's.
CompoundOpen OpenCompoundFile(int fd, CompoundFile& file);

// A storage's child by name; null when there is none or it cannot be opened.
GObjectPtr<GsfInput> ChildByName(GsfInfile* storage, const char* name);
// The same, counting a child that is there but cannot be opened in `file.unopenable`.
GObjectPtr<GsfInput> ChildByName(GsfInfile* storage, const char* name, CompoundFile& file);
// A storage's child by its index (0 to the number of children), counted as ChildByName does.
GObjectPtr<GsfInput> ChildByIndex(GsfInfile* storage, int index, CompoundFile& file);
// The child as a storage; null when it is a stream.
GsfInfile* AsStorage(GsfInput* child);

// A stream's bytes, read whole; nothing when the stream is a storage, claims more than the file has
// left unread, or cannot be read to its end.
std::optional<std::vector<unsigned char>> ReadWholeStream(GsfInput* stream, CompoundFile& file);
// A stream's bytes where they lie whole in the bytes of a file read in place (its sectors one after
// the other); null when they do not, the file is not read in place, or the stream is empty.
const unsigned char* StreamInPlace(GsfInput* stream, const CompoundFile& file);
// Reads into a buffer from malloc (with one zero byte after the data), for libytnef's record; null
// with `size` 0 for the same failures, and for an empty stream a buffer holding only the zero byte.
unsigned char* ReadWholeStreamForRecord(GsfInput* stream, CompoundFile& file, std::size_t& size, bool& ok);

// The storage and everything below it (down to `maxDepth` storages deep) as a compound file of its own,
// with the storage's class id; nothing when a stream cannot be read.
std::optional<std::vector<unsigned char>> CopyStorage(GsfInfile* storage, CompoundFile& file, int maxDepth);
