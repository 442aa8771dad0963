// The RTF group-state machine: reads tokens, keeps the group and destination state, and hands
// formatted content to an Output.
#pragma once

#include "rtfoutput.h"
#include "rtfreader.h"

#include <QByteArrayView>

namespace rtf {

// Groups nested deeper than this are read as part of the deepest group kept (and the body counts as
// damaged), so that hostile nesting costs neither stack nor memory.
inline constexpr std::size_t kMaxGroupDepth = 512;
// RTF 1.9.1: a table row has at most 63 cells; later \cell marks in a row become tabs.
inline constexpr int kMaxTableCells = 63;

// Reads an RTF document into the output. Returns NotRtf without calling the output when the bytes
// do not start with "{\rtf" after leading white space.
RtfReadStatus Read(QByteArrayView rtf, Output& output);

// Whether the bytes start with "{\rtf" after leading white space.
bool LooksLikeRtf(QByteArrayView bytes);

} // namespace rtf
