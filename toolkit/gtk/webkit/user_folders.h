// The user's folders that the engine's web-process sandbox mounts: the XDG data, config and
// cache folders and the folders it binds below them (fonts, themes, sound, the font cache).
// bubblewrap skips a path that does not exist, but a path that runs through a file (a
// "folder" that is a regular file) stops it, and WebKit then ends the whole program. So they
// are checked before GTK or the engine reads them. Declares no GTK or WebKit type.
#pragma once

namespace toolkit::webkit {

// Checks the folders (once); for each XDG folder the sandbox could not mount, says on
// standard error which path cannot be used and why, and points that folder at a private one
// for this session, removed at exit. Must run before anything asks GLib for these folders.
void CheckUserFolders();

// Whether CheckUserFolders replaced a folder: the profile is then this session's only.
bool UserFoldersReplaced();

}  // namespace toolkit::webkit
