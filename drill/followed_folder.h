// The followed folder's side of each listing, on the listing's thread: the
// folder held, checked against its path, watched and read. When a listing
// runs is Following's (drill/following.h).
#pragma once

#include "drill/file_list.h"
#include "drill/folder.h"
#include "drill/folder_watch.h"
#include "drill/following.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace drill {

// Where the followed folder is held, for its listings; used on the
// listing's thread.
struct HeldFolder {
    // A descriptor of the folder held, which the listing closes; -1 for none.
    std::function<int()> descriptor;
    // Holds the folder opened again at its path from now on, by its own
    // descriptor, so that its names open there; false where it cannot.
    std::function<bool(int folder)> hold;

    // The working folder, held by changing into it: for tests.
    static HeldFolder working();
    // The question folder, whose descriptor the drill's reads open in.
    static HeldFolder of(std::shared_ptr<QuestionFolder> folder);
};

// What the listings know of the followed folder between them: where it is
// looked for when it has been replaced, and which folder the watch is on.
struct FollowedFolder {
    using Id = std::pair<dev_t, ino_t>;
    // Its absolute path, taken from the folder itself at the first listing
    // and whenever another folder is held (the menu's chooser), ...
    std::string path;
    // ... and the folder it was taken from, or last found at it.
    std::optional<Id> pathOf;
    // The folder watched, by its device and inode; none while unwatched.
    std::optional<Id> watched;
};

// One listing of the followed folder, on the listing's thread. Where the
// folder held is no longer at its path, the folder found there is held
// from then on; with none there, the folder is Gone. The watch,
// when asked for, or when the folder listed is not the one watched (another
// folder held meanwhile), is set before the folder is read, so that no
// change falls between them.
Following::Listed listFollowed(const Following::Listing& listing, const HeldFolder& folder, FollowedFolder& followed,
                               FolderWatch* watch, const FileNameOrder& order, std::vector<std::string>& names);

} // namespace drill
