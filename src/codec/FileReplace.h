#pragma once
// Writing a file without ever leaving a half-written one behind: the bytes go to a
// temporary file beside the target, which replaces the target only when complete.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace framora {

// What a symbolic link at the name gets: its target is replaced (a file the user named), or the
// link itself is (frame files: a link planted in a shared folder leads nowhere else).
enum class AtLink { WriteThrough, ReplaceLink };

// Replaces (or creates) `path` with `bytes`. An existing file keeps its permission bits.
// - A file the user may not write is refused (as access(W_OK) decides; root may), although
//   the folder's permission would allow the rename. So is anything that is not a regular file.
// - A symbolic link is written through: its final target is replaced and the link stays
//   (AtLink::ReplaceLink: the link is replaced by the file, its target untouched).
// - The temporary file is an unnamed one (O_TMPFILE) that gets a name only once complete, so
//   a killed process leaves nothing behind; where the file system lacks unnamed files a named
//   "<target>.tmp-<pid>-<n>" is used, and such files of processes that no longer run are
//   removed by the next write of the same target.
// On failure the target is untouched, no temporary file remains and CodecFileError
// (Create, Write or NotRegular, naming `path`) is thrown.
void WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        AtLink atLink = AtLink::WriteThrough);

// Writes the contents into the open file it is given; false with errno set on failure.
using ContentWriter = std::function<bool(int fd)>;
// The same with the contents written by `write` (a file too large to hold, copied from elsewhere).
void WriteFileReplacing(const std::string& path, const ContentWriter& write, AtLink atLink = AtLink::WriteThrough);

// Writes all `size` bytes to `fd`; false with errno set on failure.
bool WriteAllBytes(int fd, const std::uint8_t* data, std::size_t size);

// Copies the whole of the file open as `from` (from its start, its offset unused) to `to`;
// false with errno set on failure.
bool CopyFileContents(int from, int to);

} // namespace framora
