// Files replaced whole or not at all. C:\TEXT.BAT steers the command interpreter, which opens
// it again before every line: a kill or a full disk while it is written must leave the old
// file, the new one or none, never a part of one. Such a file is written under a hidden
// temporary name in its own folder, with the mode of the file it replaces, synced and closed,
// and only then renamed into place. A temporary's name carries its
// writer's pid, so one that a writer which has ended left behind is known and removed.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The one such file: TEXT.BAT in drive C's root, whoever writes it (the program through an
// Output open, lumavex for its resting form).
inline constexpr char kWholeFileDrive = 'C';
inline constexpr std::string_view kWholeFileName = "TEXT.BAT";

// A file replaced whole is known by its host path (`target`) and its DOS name (`name`),
// which names its temporaries.
// A new empty temporary for it in its folder, open for writing; its path goes to
// `temporary`. -1 with errno when it cannot be made.
int CreateTemporary(const std::string& target, std::string_view name, std::string& temporary);
// Renames a written temporary to `target`, over a file there when `replace`, else failing
// with EEXIST for one. 0 or the errno; the temporary is left to the caller either way.
int PutInPlace(const std::string& temporary, const std::string& target, bool replace);
// Removes the temporaries beside `target` whose writers have ended.
void RemoveLeftoverTemporaries(const std::string& target, std::string_view name);
// `bytes` as the file `target`, whole: 0, or the errno of the step that failed (EEXIST: a
// file was there and `replace` was false), nothing changed then.
int WriteWholeFile(const std::string& target, std::string_view name, std::string_view bytes, bool replace);

}  // namespace platform
