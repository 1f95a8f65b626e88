/*
 * Turns a table into its index in Archivers and an index into a new driver.
 */
#include "packaging/Archivers.h"

int ArchiverIndexOf(const TArchiverTable& table) {
    // Compares addresses, not contents, so a copy of a table gives -1.
    for (int i = 0; i < ArchiverCount; ++i)
        if (&table == &Archivers[i]) return i;
    return -1;
}

std::unique_ptr<TTableCompression> MakeCompression(int archiver, ui::IStatusText& statusBar,
                                                   std::string settingsKey) {
    if (archiver < 0 || archiver >= ArchiverCount) return nullptr;
    return std::make_unique<TTableCompression>(Archivers[archiver], statusBar,
                                               std::move(settingsKey));
}
