#include "packaging/InnerBuild.h"

#include "platform/Files.h"
#include "platform/FolderLinks.h"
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
    if (std::optional<std::string> refusal =
            ReleasePathsRefusal({request.baseFolder, request.targetFolder, request.innerName,
                                 request.outerName, request.sourceFolder})) {
        ui::Dialogs().Information(*refusal);
        return std::nullopt;
    }
    // A link is named as one: what the user goes on with is another folder.
    if (std::optional<std::string> target = files::SymbolicLinkTarget(folder)) {
        if (!ui::Dialogs().Question("Target directory \"" + folder + "\" is a symbolic link to \"" +
                                    *target +
                                    "\": the volumes and zips would be written there. Continue?"))
            return std::nullopt;
    } else if (!files::CreateDir(folder) &&
               !ui::Dialogs().Question("Target directory \"" + folder +
                                       "\" aldready exists (or cannot be created). Continue?")) {
        // Only the last component is created; an existing folder asks as well.
        return std::nullopt;
    }
    driver.createArchive(folder, request.innerName, request.sourceFolder, request.otherOptions,
                         request.volumeIndex, request.compressionIndex, request.recurse);
    return driver.volumeCount();
}
