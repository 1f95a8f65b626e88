#include "packaging/InnerBuild.h"

#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "platform/UiSeams.h"
#include "release/ReleaseFolder.h"

std::optional<int> BuildInnerPackage(TCompression& driver, const TInnerBuildRequest& request) {
    // A relative base folder lies below the program's folder.
    files::SetCurrentDir(files::ProgramHomeDir());
    std::string folder = ReleaseFolder(request.baseFolder, request.targetFolder);
    if (folder.empty()) {
        ui::Dialogs().Information("Please enter a target folder first.");
        return std::nullopt;
    }
    // Only the last component is created; an existing folder asks as well.
    if (!files::CreateDir(folder) &&
        !ui::Dialogs().Question("Target directory \"" + folder +
                                "\" aldready exists (or cannot be created). Continue?"))
        return std::nullopt;
    driver.createArchive(folder, request.innerName, request.sourceFolder, request.otherOptions,
                         request.volumeIndex, request.compressionIndex, request.recurse);
    return driver.volumeCount();
}
