// The preview pane: what the view shows for the row the user points at.
#include <filesystem>
#include <system_error>

#include "controls/CTarnixListCtrl.h"
#include "engine/ExtractMedia.h"
#include "engine/FolderListing.h"
#include "view/COrvantaView.h"
#include "view/CPictureBox.h"
#include "view/EngineQtSeam.h"

namespace qff {

namespace fs = std::filesystem;

// The flag is cleared before any early return, so each preview starts the recursive search below
// from scratch.
void COrvantaView::OnPreviewItem(int index) {
    imageFound_ = false;
    if (index < 0 || index >= fileList_->GetItemCount()) {
        return;
    }
    std::error_code ec;
    // Without the workspace folder nothing has been repaired yet. The error code turns a failed
    // check into false instead of an exception.
    if (!fs::is_directory(WorkspaceRoot(), ec)) {
        preview_->ShowPreview(QString(), PreviewState::NotRepaired);
        return;
    }
    const fs::path folder = RowFolder(index);
    const fs::path thumbnail = folder / "Thumbnails" / "thumbnail.png";
    // A row's own thumbnail comes first and is the only picture shown with its formula caption.
    if (!folder.empty() && fs::is_regular_file(thumbnail, ec)) {
        preview_->ShowPreview(FromEnginePath(thumbnail), PreviewState::Picture,
                              PreviewCaption(index));
        return;
    }
    // A true result means FindPreviewImage has already put the picture on show.
    if (folder.empty() || !FindPreviewImage(FromEnginePath(folder))) {
        preview_->ShowPreview(QString(), PreviewState::NoImage);
        return;
    }
    imageFound_ = false;
}

// The search is depth first, in listing order. Every nested call shares imageFound_, so the first
// media file found ends the loops at all levels.
bool COrvantaView::FindPreviewImage(const QString& folder) {
    // Salvaged names never make links, but a folder is never left through one.
    for (const FolderItem& item : ListFolder(ToEnginePath(folder))) {
        if (imageFound_) {
            break;
        }
        if (item.kind == FolderItem::Kind::kFile) {
            if (IsMediaFileName(item.name)) {
                preview_->ShowPreview(FromEnginePath(item.path), PreviewState::Picture);
                imageFound_ = true;
                break;
            }
        } else if (item.kind == FolderItem::Kind::kFolder) {
            // The nested result is ignored here; the flag check at the top of the next iteration
            // carries it.
            FindPreviewImage(FromEnginePath(item.path));
        }
    }
    return imageFound_;
}

}  // namespace qff
