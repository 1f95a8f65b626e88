// TmainForm: the main window. It holds the release tags, the four text editors and the boxes of
// the Packaging page, and fills itself from the settings each time initForm runs.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/InnerBuild.h"
#include "packaging/OuterBuild.h"
#include "packaging/TableCompression.h"
#include "release/NameProposals.h"
#include "release/ReleaseChecks.h"
#include "release/ReleaseDocument.h"
#include "release/ReleaseDraft.h"
#include "settings/RegStorage.h"
#include "widgets/QtSeams.h"
#include "widgets/TagGrid.h"

class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TBuildInputBlock;
class TBuildThread;
class TCp437Editor;
class TRecentFolders;
class TFindingsList;
class TOptionForm;
class TaboutForm;
class TprogressForm;

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    // `parameters` are the program's command-line parameters, without the program's name.
    explicit TmainForm(QStringList parameters, QWidget* parent = nullptr);
    ~TmainForm() override;

    // The preferences dialog, created by the program entry right after the main window.
    void SetOptionForm(TOptionForm* form);
    // The progress dialog the outer build runs in, created by the program entry too.
    void SetProgressForm(TprogressForm* form);

    // The value of the first tag whose name matches `name` ignoring case, else `defaultValue`.
    QString getTag(const QString& name, const QString& defaultValue) const;
    // Sets the first matching tag's value; false (and nothing changed) when no tag matches.
    bool changeTag(const QString& name, const QString& value);
    // The release as the window holds it: the grid's tags, the release notes as their editor
    // shows them, the installation notes between line breaks, the NFO and file_id.diz texts.
    TReleaseDocument releaseDocument() const;
    // Fill the fields of an editor's lines as the generators do (release/TagFields.h); the name
    // and value are taken in code page 437, and fillTagLines warns when a line did not fit.
    void fillTag(const QString& name, const QString& value, TCp437Editor& lines, char fill);
    void fillTagLines(const QString& name, const std::vector<std::string>& block,
                      TCp437Editor& lines, char fill);
    // The system folder browser: the chosen folder, or `defaultValue` on cancel.
    static std::string SelectFolder(const std::string& title, const std::string& defaultValue);

    TRegStorage& regStorage() { return *regStorage_; }
    QString StatusText() const;
    void SetStatusText(const QString& text);
    // The status bar as the packaging code writes to it.
    ui::IStatusText& StatusBar() { return *statusBar_; }
    TaboutForm* aboutForm() const { return aboutForm_; }
    QRadioButton* lastArchiverButton() const { return lastArchiverButton_; }
    // The archiver driver in use, or none.
    TTableCompression* currentCompression() const { return currentCompression_.get(); }
    // The button of the archiver named `name` in Archivers ("rar"), or nullptr.
    QRadioButton* archiverButton(std::string_view name) const;
    // The decimal text of n with a leading "0" below 10, for zip names and the "disks" tag.
    static QString formatDiskNumber(int n);

    // Handlers, named after their control and event.
    void FormShow();
    void Quit1Click();
    void VerifyRelease1Click();
    void Preferences1Click();
    void About1Click();
    void sourceSpeedButtonClick();
    void baseSpeedButtonClick();
    // A folder dropped on the window becomes the source folder, as if it had been picked.
    void FolderDropped(const QString& folder);
    void SourceFolderEditChange();
    void pagesChange(int index);
    void CompressionTypeChange(QRadioButton* Sender);
    void recurseCheckBoxClick();
    void createNFOButtonClick();
    void createFileIdDizButtonClick();
    void createInnerPackageButtonClick();
    void createOuterPackageButtonClick();
    // An inner or outer build runs on its thread: the window takes no other input meanwhile.
    bool Building() const;
    void Check1Click();
    void checkButtonClick();

    // The release checks over the window's release (app/MainFormChecks.cpp): the findings, also
    // shown in the findings list; the page, editor line or grid row of a place; and the outer
    // build's first step, which asks whether to pack anyway when a finding is an error.
    std::vector<TFinding> checkRelease();
    void ShowFindingPlace(const TFindingPlace& place);
    bool ChecksAllowPacking();

    // Components, as the layout names them.
    QAction* Quit1;
    QAction* VerifyRelease1;
    QAction* Preferences1;
    QAction* UserGuide1;
    QAction* About1;
    QAction* Check1;
    QTabWidget* pages;
    QWidget* generalTab;
    QWidget* releaseNotesTab;
    QWidget* installNotesTab;
    QWidget* nfoTab;
    QWidget* fileIdDizTab;
    QWidget* packageTab;
    TTagGrid* StringGrid;
    TCp437Editor* releaseNotesEdit;
    TCp437Editor* installNotesEdit;
    TCp437Editor* nfoMemo;
    TCp437Editor* fileIdDizMemo;
    QPushButton* createNFOButton;
    QPushButton* createFileIdDizButton;
    // Shown while each zip gets its own file_id.diz: the editor's text is not what goes in.
    QLabel* fileIdDizNote;
    QLineEdit* innerFilesEdit;
    QLineEdit* SourceFolderEdit;
    QToolButton* sourceSpeedButton;
    QPushButton* createInnerPackageButton;
    QLineEdit* targetFolderEdit;
    QLineEdit* outerFilesEdit;
    QLineEdit* baseFolderEdit;
    QToolButton* baseSpeedButton;
    TRecentFolders* recentSourceFolders;  // the drop-downs of the two folder boxes
    TRecentFolders* recentBaseFolders;
    QPushButton* createOuterPackageButton;
    QGroupBox* archiveOptionsBox;
    // One for each of Archivers, in its order.
    std::vector<QRadioButton*> archiverButtons;
    QCheckBox* recurseCheckBox;
    QComboBox* volumeSizeCombo;
    QComboBox* compressionCombo;
    QLineEdit* optionsEdit;
    QPushButton* checkButton;
    QPushButton* stopArchiverButton;  // in the status bar while the archiver runs
    QDockWidget* findingsDock;
    TFindingsList* findingsList;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initForm();
    // The release in progress in the user's own folder (release/ReleaseDraft.h).
    static std::string DraftPath();
    TReleaseDraft releaseDraft() const;
    void KeepDraft();
    void DropDraft();
    void OfferDraft();
    void ApplyDraft(const TReleaseDraft& draft);
    void BuildMenus();
    QWidget* BuildGeneralTab();
    QWidget* BuildEditorTab(const QString& boxCaption, TCp437Editor* editor, QPushButton* button,
                            QLabel* note = nullptr);
    QWidget* BuildPackageTab();
    void BuildFindingsDock();
    // The inner build's reports while the archiver runs, and its end.
    void ShowArchiverWait(const TArchiverWait& wait);
    void InnerBuildEnded(std::exception_ptr failure);
    // The outer build's steps in the progress dialog around BuildOuterPackage.
    void PrepareZips();
    void ZipsEnded();
    void setCell(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    std::vector<TTagRow> tagRows() const;
    // The rows whose value is not the one initForm gave them.
    std::vector<TTagRow> typedTags() const;
    // The editor's lines when they are no longer `loaded`.
    static std::optional<std::vector<std::string>> editedText(
        const TCp437Editor& editor, const std::vector<std::string>& loaded);
    // The store that the drivers keep their choices in when this session stores no settings.
    TRegStorage* sessionStore() const;

    QStringList parameters_;
    std::unique_ptr<TRegStorage> regStorage_;
    TOptionForm* optionForm_ = nullptr;
    TprogressForm* progressForm_ = nullptr;
    TaboutForm* aboutForm_ = nullptr;
    QRadioButton* lastArchiverButton_ = nullptr;
    std::unique_ptr<TTableCompression> currentCompression_;
    bool innerBuildFailed_ = false;  // the last inner build left nothing fit to pack
    TBuildThread* buildThread_;      // the inner build's
    std::unique_ptr<TBuildInputBlock> inputBlock_;
    std::atomic<bool> archiverStopAsked_ = false;
    QString archiverRunningText_;  // the status text the driver set as the archiver started
    TInnerOutcome innerOutcome_;   // set on the build's thread, read once it has ended
    // The outer build's release and outcome, between its steps.
    struct TOuterRun {
        TOuterRelease release;
        int firstVolume = 0;
        int volumes = 0;
        int jobs = 1;
        TOuterOutcome outcome = TOuterOutcome::Done;
    } outerRun_;
    TPackagingNames proposedNames_;  // what the Packaging page proposed last
    // What initForm put into the grid and the NFO and file_id.diz editors, to tell what the user
    // typed or generated since.
    std::vector<TTagRow> loadedTags_;
    std::vector<std::string> loadedNfo_, loadedDiz_;
    QTimer* draftTimer_;
    bool draftKept_ = false;  // changes are kept, once the start has offered the last draft
    QLabel* statusLabel_;
    std::unique_ptr<TLabelStatusText> statusBar_;
    std::unique_ptr<TComboChoiceList> volumeSizeList_;
    std::unique_ptr<TComboChoiceList> compressionList_;
    std::unique_ptr<TLineEditTextBox> optionsBox_;
};
