// The main window's side of the release checks: the "Check" action and button, the findings
// list below the pages, and the step the outer build takes before it packs.
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "app/MainForm.h"
#include "packaging/StoredRelease.h"
#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "release/ReleaseFolder.h"
#include "release/TextLines.h"
#include "settings/SettingNames.h"
#include "widgets/Cp437Editor.h"
#include "widgets/ErrorBox.h"
#include "widgets/FindingsList.h"
#include "widgets/QtText.h"

namespace {

// A template the checks compare with; one that cannot be read is not compared.
std::vector<std::string> TemplateLines(TRegStorage& storage, const TTextSetting& path) {
    try {
        return LoadLines(files::ProgramHomePath(storage.ReadStr(path.name, path.byDefault)));
    } catch (const Exception&) {
        return {};
    }
}

}  // namespace

void TmainForm::BuildFindingsDock() {
    findingsList = new TFindingsList;
    findingsList->OnChoose = [this](const TFindingPlace& place) {
        Guarded([this, &place] { ShowFindingPlace(place); });
    };
    findingsDock = new QDockWidget(QStringLiteral("Findings"), this);
    findingsDock->setObjectName(QStringLiteral("findingsDock"));
    findingsDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    findingsDock->setWidget(findingsList);
    addDockWidget(Qt::BottomDockWidgetArea, findingsDock);
    findingsDock->hide();
}

void TmainForm::Check1Click() { checkRelease(); }

void TmainForm::checkButtonClick() { checkRelease(); }

// The release folder is formed as the packaging stages form it (release/ReleaseFolder.h), against
// the program's folder.
std::vector<TFinding> TmainForm::checkRelease() {
    TCheckContext context;
    context.nfoTemplate = TemplateLines(*regStorage_, setting::CleanNFO);
    context.fileIdDizTemplate = TemplateLines(*regStorage_, setting::CleanFileIdDiz);
    context.releaseFolder =
        ReleaseFolder(ToStd(baseFolderEdit->text()), ToStd(targetFolderEdit->text()));
    context.outerName = ToStd(outerFilesEdit->text());
    context.limits = StoredCheckLimits(*regStorage_);
    context.baseFolder = ToStd(baseFolderEdit->text());
    context.targetFolder = ToStd(targetFolderEdit->text());
    context.innerName = ToStd(innerFilesEdit->text());
    context.sourceFolder = ToStd(SourceFolderEdit->text());
    context.recurse = recurseCheckBox->isChecked();
    std::vector<TFinding> findings = CheckRelease(releaseDocument(), context);
    findingsList->SetFindings(findings);
    if (findingsDock->isHidden()) {
        // At its smallest the list leaves the page most of the window; the user may pull it up.
        findingsDock->show();
        resizeDocks({findingsDock}, {findingsDock->minimumSizeHint().height()}, Qt::Vertical);
    }
    return findings;
}

void TmainForm::ShowFindingPlace(const TFindingPlace& place) {
    if (place.source == TFindingSource::Tags) {
        pages->setCurrentWidget(generalTab);
        StringGrid->setFocus();
        if (place.line > 0) StringGrid->setCurrentCell(static_cast<int>(place.line) - 1, 1);
        return;
    }
    if (place.source == TFindingSource::ReleaseFolder ||
        place.source == TFindingSource::SourceFolder) {
        pages->setCurrentWidget(packageTab);
        (place.source == TFindingSource::SourceFolder ? SourceFolderEdit : targetFolderEdit)
            ->setFocus();
        return;
    }
    // The other sources are texts, each in its editor on a page of its own.
    struct TTextPage {
        TFindingSource source;
        QWidget* tab;
        TCp437Editor* editor;
    };
    const TTextPage texts[] = {
        {TFindingSource::ReleaseNotes, releaseNotesTab, releaseNotesEdit},
        {TFindingSource::InstallNotes, installNotesTab, installNotesEdit},
        {TFindingSource::Nfo, nfoTab, nfoMemo},
        {TFindingSource::FileIdDiz, fileIdDizTab, fileIdDizMemo},
    };
    for (const TTextPage& text : texts) {
        if (text.source != place.source) continue;
        pages->setCurrentWidget(text.tab);
        text.editor->MoveCursorTo(place.line, place.column);
    }
}

// Names that no build may go past are refused, not asked about. The boxes may have changed since
// the inner build: the zips go where they say now.
bool TmainForm::ChecksAllowPacking() {
    std::vector<TFinding> findings = checkRelease();
    if (std::optional<std::string> refusal =
            ReleasePathsRefusal({ToStd(baseFolderEdit->text()), ToStd(targetFolderEdit->text()), "",
                                 ToStd(outerFilesEdit->text()), ""})) {
        ui::Dialogs().Information(*refusal);
        return false;
    }
    return ConfirmPacking(findings, [](const std::string& question) {
        return ui::Dialogs().QuestionDefaultNo(question);
    });
}
