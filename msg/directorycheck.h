// A look at a compound file's directory (MS-CFB 2.6) before libgsf opens it: libgsf builds the tree
// recursively and keeps each storage's children in a sorted list, so a crafted directory nested
// thousands deep overflows its stack, and one with huge storages costs quadratic time.
#pragma once

#include <cstdint>
#include <functional>

// Reads `size` bytes at `offset` of the file; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t size)>;

// libgsf's recursion (one level for each child or sibling link it follows, in its own order) stays
// this shallow: deeper than any item the sorting budget below lets through (libgsf itself writes
// siblings as one chain, so a storage of k children is k deep), and well below the 40,000 levels that
// overflow the 8 MB stack of a thread that reads an item.
constexpr int kMaxDirectoryDepth = 16384;
// The sum over storages of the square of their child counts: libgsf's sorted insertions cost about
// half that in comparisons. About a second of work; one storage may still hold over 11,000 children.
constexpr std::uint64_t kMaxSortingWork = std::uint64_t { 1 } << 27;

enum class DirectoryCheck { Sound, Unreadable, TooDeep, TooLarge };

// Follows the header, the FAT and the directory chain (loops and sectors past the end end it, as they
// end libgsf's reading) and measures the directory tree.
DirectoryCheck CheckDirectory(std::uint64_t fileSize, const ReadAt& read);
