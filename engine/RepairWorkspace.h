#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qff {

// The user's temporary folder: $TMPDIR when set and not empty, otherwise /tmp.
std::filesystem::path TempFolder();

// The designed workspace root of the window: TempFolder() / "VivUvud". Creates nothing.
std::filesystem::path DesignedWorkspaceRoot();

// The user's workspace root: CurrentWorkspaceRoot(DesignedWorkspaceRoot()). Each
// window keeps its salvage in a folder of its own inside it (OwnWorkspace).
std::filesystem::path GetWorkspaceRoot();

// The designed workspace of this process inside the user's root designed:
// designed / ProcessOwner::Self().FolderName(). Two windows of one user, each with
// its own folder, never wipe each other's salvage, whatever became of the
// single-instance lock. The functions below resolve and prepare such a path inside
// CurrentWorkspaceRoot(designed), the root's private fallback included.
std::filesystem::path OwnWorkspace(const std::filesystem::path& designed);

// Where the workspace of the designed root lives in this process: designed itself, or
// the private fallback that PrepareWorkspaceRoot made because the designed name was
// taken by something that is not a private folder of this user (a symbolic link, a
// file, someone else's folder). When designed is taken and no usable fallback is
// known yet, one is made now (mkdtemp of designed + "-XXXXXX"); otherwise it creates
// nothing. For an OwnWorkspace path, the same for its root, with the own folder's name
// after it. Any thread.
std::filesystem::path CurrentWorkspaceRoot(const std::filesystem::path& designed);

// At a window's start: wipes what ended windows of this user left in the user's root
// designed and in its private fallbacks (designed + "-XXXXXX" beside it, real folders
// of this user's that no one else can enter, as mkdtemp made them): the own folders
// of processes that no longer run, and anything else in them (what the single
// workspace of earlier versions left). The folders of running windows stay, and so
// does this process' own; the root and fallbacks left empty are removed, except the
// fallback this process uses. Nothing of another user, no link and nothing not made that way is
// touched. Any thread.
void WipeAbandonedWorkspaces(const std::filesystem::path& designed);

// Makes sure the workspace of designed exists as a private folder before anything is
// written into it: CurrentWorkspaceRoot(designed), created with mode 0700 when missing,
// must then be a real folder (no symbolic link), owned by this user (made private when
// others could enter it). When it is not, a new private fallback is made with mkdtemp beside it and
// remembered for designed. True with root set to the folder to use; false with error
// set to the errno of the last failure when no private folder could be had. For an
// OwnWorkspace path, the root is prepared so and the own folder made in it (mode
// 0700). A pass calls it again before each per-file folder, so a root swapped
// meanwhile is noticed. Any thread.
bool PrepareWorkspaceRoot(const std::filesystem::path& designed, std::filesystem::path& root,
                          int& error);

// Creates the per-file folder name (one path component) inside root, which
// PrepareWorkspaceRoot just checked, without following a link at root: the folder is
// made relative to a descriptor of root opened without following links. A non-folder
// that holds the name (a file, a link) is removed first. True when root / name is
// afterwards a private folder of this user; false with error set otherwise.
bool CreatePerFileFolder(const std::filesystem::path& root, const std::string& name, int& error);

// The per-file folder name of a package: its file name followed by its list position
// in decimal, such as formula.odf0. A file name longer than kPerFileNameBytes bytes is
// cut to at most that many (never inside a UTF-8 sequence) before the position, so
// the folder name always fits in a path component, whatever the name and the row.
inline constexpr std::size_t kPerFileNameBytes = 200;
std::string PerFileFolderName(const std::filesystem::path& package, std::size_t position);

// Creates folder (mode 0700) if it is missing. True when folder is afterwards a real
// folder (not a symbolic link) owned by this user.
bool CreateWorkspaceFolder(const std::filesystem::path& folder);

// Whether path is a real folder (not a symbolic link) owned by this user.
bool IsOwnFolder(const std::filesystem::path& path);

// Whether path is a real folder owned by this user that no one else can enter or
// change (no permission bits for group or others).
bool IsPrivateFolder(const std::filesystem::path& path);

// Makes a real folder of this user's private (mode 0700) when others may enter it,
// such as one an older version or the user made. True when path is afterwards a
// private folder of this user; a link or someone else's folder gives false.
bool MakeOwnFolderPrivate(const std::filesystem::path& path);

// Deletes every file and sub-folder inside folder, at any depth, and leaves folder
// itself. A symbolic link is removed as a link, never followed; a sub-folder owned by
// someone else is left alone. Nothing happens when folder itself is a symbolic link
// or not this user's. Failures are ignored: what cannot be deleted stays, with the
// folders above it.
void DeleteFolderContents(const std::filesystem::path& folder);

// Removes folder when it is empty; true when it was removed.
bool RemoveEmptyFolder(const std::filesystem::path& folder);

// The wipe sequence's engine part: DeleteFolderContents(folder), then remove folder
// itself if that left it empty. Callers that show a preview blank it first, so that
// no picture file is held open.
void WipeFolder(const std::filesystem::path& folder);

}  // namespace qff
