#pragma once
// The window's side of the memory budget: Open and Convert ask before they take what a large
// text needs, and a refusal, or memory that ran out all the same, is an error box that says
// how much was needed and how much there is, in the user's language.
#include <QString>
#include <cstdint>

namespace quelbrin {

// Raises the box's error when Open cannot hold the file: `bytes` in all (as far as known),
// of which the first `readBytes` held `readLines` lines; what the file's reading holds so far
// is counted as taken.
void RequireMemoryToOpen(const QString& path, std::uint64_t bytes, std::uint64_t readBytes,
                         std::uint64_t readLines);
// The same error once memory ran out while reading, after what was read has been given back.
[[noreturn]] void ThrowOpenOutOfMemory(const QString& path, std::uint64_t bytes,
                                       std::uint64_t readBytes, std::uint64_t readLines);

// Raises the box's error when Convert cannot hold the output of an input of `bytes` and
// `lines`.
void RequireMemoryToConvert(std::uint64_t bytes, std::uint64_t lines);
// The same error once memory ran out during a run, after its output has been given back.
[[noreturn]] void ThrowConvertOutOfMemory(std::uint64_t bytes, std::uint64_t lines);

// Raises the box's error when Paste cannot put in a text of `bytes` and `lines` that has
// arrived already (so is counted as held).
void RequireMemoryToPaste(std::uint64_t bytes, std::uint64_t lines);

// The text for memory that ran out where no estimate was made: how much there is now.
QString OutOfMemoryText();

}  // namespace quelbrin
