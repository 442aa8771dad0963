// What both front ends open: a first look at the file before the engine reads it.
#pragma once

#include "conversionrun.h"

// As ConvertTnefOrMailFile, but the file is looked at first: one that cannot be read gives CannotOpen
// with errno (EISDIR for a folder), and one that holds no TNEF stream and is no e-mail, or is no
// plain file (a pipe or a device could block the load for ever), gives NotTnef; neither runs the
// engine.
InputResult ConvertCheckedInput(ConversionRun& run, const char* path);
