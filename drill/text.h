// Question files come from old Windows tools (Windows-1250) and from Linux
// editors (UTF-8). Each line is taken as UTF-8 when it is valid UTF-8 and as
// Windows-1250 otherwise, so both kinds show right.
#pragma once

#include <string>
#include <string_view>

namespace drill {

bool isValidUtf8(std::string_view bytes) noexcept;

// Appends the code point, which is no surrogate, as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// Appends the line's text, as UTF-8, to out.
void appendDecodedLine(std::string& out, std::string_view bytes);

std::string decodeLine(std::string_view bytes);

// The most characters (UTF-16 units, as Qt counts them) of one line of the
// crib pane. Qt lays a pane line out whole each time it changes or comes
// into view, in time that grows faster than its length: one of megabytes
// would hold the window for minutes.
inline constexpr std::size_t kLongestCribLine = 65536;

// Appends a crib line of the file to the crib, decoded, as lines of the
// pane, each ended by LF. A CR or LF kept inside the line shows as a blank,
// as the task box shows it. A line of more than longest characters goes on
// over as many pane lines as it takes, each of at most longest characters
// and none of fewer than half that but the last: cut after the last blank
// in the second half of the piece, as wrapping would have broken it, or
// else at its end, never within a character. Tests give a smaller longest;
// it is taken as 2 at least.
void appendCribLine(std::string& crib, std::string_view bytes, std::size_t longest = kLongestCribLine);

// Drops the start of a UTF-8 sequence that a cut left at the end of a
// line's bytes, so that a cut UTF-8 line still reads as UTF-8.
void dropIncompleteUtf8Tail(std::string& bytes) noexcept;

// The file's first line without the UTF-8 byte-order mark that Windows
// editors put at its start. It goes before the line is decoded: a line that
// is Windows-1250 after the mark would decode the mark as "ď»ż".
std::string_view withoutByteOrderMark(std::string_view firstLine) noexcept;

// A file name's bytes as UTF-16 in out, decoded as a line is: UTF-8 when
// valid, else Windows-1250, as in folders unpacked from a Hungarian Windows.
// The window shows names so and the list sorts them so. Fills a buffer that
// the caller keeps, as the file list decodes thousands.
void decodeFileName(std::string_view bytes, std::u16string& out);

} // namespace drill
