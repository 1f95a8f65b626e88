// "Verify release..." in the main window's menu: the release folder formed from the base and
// target folder boxes is checked and the result shown in the list of the verify dialog.
#include <zlib.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>
#include <memory>

#include "GuiHarness.h"
#include "app/MainForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/VerifyForm.h"
#include "packaging/Sfv.h"
#include "platform/Files.h"
#include "zip/ZipWriter.h"

namespace {

// The fixture leaves a release whose zips match their SFV, so a test begins from a passing state
// and breaks it by deleting or adding files. The option form is declared before the main form,
// which is given a pointer to it: members are destroyed in reverse order, so the main form goes
// first.
class VerifyReleaseTest : public GuiTest {
protected:
    // A release of two zips and its SFV in <folder>/out/rel/.
    void SetUp() override {
        Seed({{"CurrentVersion", "23"}});
        release = folder / "out" + files::PathDelim + "rel" + files::PathDelim;
        files::ForceDirectories(release);
        std::ofstream(release + "vol.a01", std::ios::binary) << std::string(5000, 'a');
        std::ofstream(release + "vol.a02", std::ios::binary) << std::string(3000, 'b');
        TZipWriter zip;
        zip.SetRootDir(release);
        std::vector<TSfvLine> sfv;
        // Each pass packs one volume into its own zip and then deletes the volume, so only the
        // zips and the SFV stay in the folder: vol.a01 goes into rel01.zip, vol.a02 into
        // rel02.zip.
        for (const char* disk : {"01", "02"}) {
            const std::string name = std::string("rel") + disk + ".zip";
            zip.SetZipName(release + name);
            zip.FilesList() = {std::string("vol.a") + disk};
            zip.ZipFiles();
            files::DeleteFile(release + "vol.a" + disk);
            // Zero only holds the place; the loop below puts in the real CRC before the SFV is
            // written.
            sfv.push_back({name, static_cast<std::uint32_t>(0)});
        }
        // The CRCs as any reader computes them.
        for (TSfvLine& line : sfv) {
            const std::string bytes = files::ReadFileBytes(release + line.name);
            line.crc = static_cast<std::uint32_t>(crc32(
                0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        }
        WriteSfv(release + "rel.sfv", sfv, std::tm{});

        main = std::make_unique<TmainForm>(QStringList{});
        main->SetOptionForm(&options);
        main->show();
        QCoreApplication::processEvents();
        // The two boxes together must give the same path as the release member, since the expected
        // summaries quote it: "<folder>/out/" plus "rel".
        main->baseFolderEdit->setText(QString::fromStdString(folder / "out" + files::PathDelim));
        main->targetFolderEdit->setText(QStringLiteral("rel"));
    }

    // Runs the menu action and returns what the dialog showed: its summary, then its lines.
    std::vector<QString> Verify() {
        std::vector<QString> seen;
        // The script captures the local list by reference, which works because it runs inside
        // trigger() below, before this method returns.
        runner.script = {[&](QDialog& dialog) {
            // A cast to a reference throws std::bad_cast if another dialog is shown.
            auto& form = dynamic_cast<TverifyForm&>(dialog);
            SaveScreen(form, QStringLiteral("verify-release-%1").arg(++shots));
            seen.push_back(form.SummaryLabel->text());
            // A hidden list adds nothing, so a sound release yields a single element, the summary.
            if (form.ProblemList->isVisible())
                for (int i = 0; i < form.ProblemList->count(); ++i)
                    seen.push_back(form.ProblemList->item(i)->text());
            form.CloseButton->click();
            return form.result();
        }};
        main->VerifyRelease1->trigger();
        return seen;
    }

    std::string release;
    int shots = 0;
    TOptionForm options;
    std::unique_ptr<TmainForm> main;
};

TEST_F(VerifyReleaseTest, SoundReleaseThenADeletedZip) {
    const QString where = QString::fromStdString(release);
    EXPECT_EQ(Verify(), std::vector<QString>{"No problems found in " + where + "."});
    EXPECT_EQ(runner.shown, std::vector<std::string>{"TverifyForm"});

    // One deletion and one stray file give two problems of different kinds; the expected lines are
    // in order of file name, not in the order of these two steps.
    files::DeleteFile(release + "rel01.zip");
    std::ofstream(release + "extra.zip", std::ios::binary) << "not a zip";
    EXPECT_EQ(Verify(), (std::vector<QString>{
                            "2 problems found in " + where + ":",
                            "extra.zip: the end of central directory record is missing",
                            "rel01.zip: missing (listed in rel.sfv)",
                        }));

    // One problem names the folder too.
    files::DeleteFile(release + "extra.zip");
    EXPECT_EQ(Verify(), (std::vector<QString>{
                            "1 problem found in " + where + ":",
                            "rel01.zip: missing (listed in rel.sfv)",
                        }));
}

TEST_F(VerifyReleaseTest, WithoutFoldersNothingIsChecked) {
    main->baseFolderEdit->clear();
    main->targetFolderEdit->clear();
    // The action is triggered directly because Verify() would install a script for a dialog, and
    // here none may open: the message arrives through the dialogs fake instead.
    main->VerifyRelease1->trigger();
    EXPECT_TRUE(runner.shown.empty());
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"There is no release folder: the base folder and the "
                                       "target folder are both empty."});
}

}  // namespace
