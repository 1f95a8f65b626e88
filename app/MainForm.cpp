/*
 * Builds the main window and takes a release through it: tags and notes are typed in, the nfo and
 * file_id.diz are generated from templates, an archiver makes the inner volumes, and these are
 * then zipped into the release folder. The widgets hold the release; handlers copy it into
 * documents, requests and drafts for the code that does the work. initForm fills the window from
 * the settings and runs again after the preferences change. The archiver driver in
 * currentCompression_ links the two builds, which run off the window's thread, so what they need
 * from widgets is read before they start.
 */
#include "app/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <charconv>
#include <chrono>

#include "app/FolderHabits.h"
#include "app/UserGuide.h"
#include "dialogs/AboutForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/ProgressForm.h"
#include "dialogs/VerifyForm.h"
#include "packaging/Archivers.h"
#include "packaging/InnerBuild.h"
#include "packaging/OuterBuild.h"
#include "packaging/ReleaseVerify.h"
#include "packaging/StoredRelease.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "platform/UiSeams.h"
#include "release/DiskNumber.h"
#include "release/FileIdDizGenerator.h"
#include "release/NameProposals.h"
#include "release/NfoGenerator.h"
#include "release/ReleaseDraft.h"
#include "release/ReleaseFolder.h"
#include "release/TagFields.h"
#include "release/TextLines.h"
#include "release/TodayTag.h"
#include "settings/Preferences.h"
#include "settings/SettingNames.h"
#include "widgets/BuildInputBlock.h"
#include "widgets/BuildThread.h"
#include "widgets/Cp437Editor.h"
#include "widgets/Cp437Text.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"
#include "widgets/ModalRunner.h"
#include "widgets/QtText.h"

namespace {

// The window title shows this as "0.23", and initForm compares it with the version stored in the
// settings. It has to grow with a release for the about dialog to come up once after an update.
constexpr int ProgramVersion = 23;
const QString ReadyText = QStringLiteral("Ready...");

// Forces typed letters to lower case, as the file name boxes want them.
class TLowerCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // The text is changed in place through the reference. Since the answer is Acceptable in each
    // case, the validator rewrites input but never refuses it.
    State validate(QString& input, int&) const override {
        input = input.toLower();
        return Acceptable;
    }
};

// Reads the whole text as a decimal number or throws: "23" gives 23, while an empty text, "23a", "
// 23" and a number too large for an int raise EConvertError.
int StrToInt(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// Today for the "date" tag, with the separator of the system's short date format.
QString TodayText() {
    // The first character of the format that is neither a letter nor a quote decides: "dd.MM.yy"
    // gives a dot and "yyyy-MM-dd" a hyphen. When that character is no punctuation, the slash
    // stays.
    QChar separator = QLatin1Char('/');
    for (QChar ch : QLocale::system().dateFormat(QLocale::ShortFormat))
        if (!ch.isLetter() && ch != QLatin1Char('\'')) {
            if (ch.isPunct())  // the C locale's format has a space there
                separator = ch;
            break;
        }
    return FromStd(TodayTagText(ToStd(QString(separator))));
}

QToolButton* FolderButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setToolTip(QStringLiteral("Select folder"));
    return button;
}

QLineEdit* FileNameEdit(int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setValidator(new TLowerCaseValidator(edit));
    return edit;
}

// Connects a signal to a handler that runs inside the error box wrapper.
template <class Sender, class Signal, class Handler>
void ConnectGuarded(Sender* sender, Signal signal, QObject* context, Handler handler) {
    // The lambda takes whatever arguments the signal carries and drops them, so one parameterless
    // handler fits signals such as clicked(bool) and textChanged(QString). The handler is copied
    // into the connection, and the connection ends with the context object.
    QObject::connect(sender, signal, context, [handler](auto&&...) { Guarded(handler); });
}

// "0:07", "12:30": minutes and seconds.
QString ElapsedText(std::chrono::milliseconds elapsed) {
    // Part seconds are cut off, not rounded: 67.9 seconds show as "1:07". Minutes do not roll over
    // into hours, so 75 minutes show as "75:00".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Why an archiver run gave nothing to pack, naming its cause; empty text when it made volumes.
std::string InnerFailure(const process::TRunResult& run, int count, const std::string& folder) {
    // The tests go from the earliest cause to the latest: no folder to run in, no start, a bad
    // exit code, and last a run that ended well but left no volume. The first that holds names the
    // failure, so a later symptom does not hide its cause.
    constexpr std::size_t ShownLines = 6;
    const std::string lines = process::LastLines(run.output, ShownLines);
    // Ends the sentence either with a full stop or with a colon and the last lines the archiver
    // wrote, so the callers below add no punctuation after it.
    const std::string output = lines.empty() ? "." : ":\n" + lines;
    if (run.outcome == process::TStartOutcome::FolderMissing)
        return "Fatal: Process could not be started. There is no folder " + run.reason + ".";
    if (!run.Started()) return "Fatal: Process could not be started. " + run.Describe() + ".";
    if (run.exitCode != 0) return run.Describe() + output;
    if (count == 0) return run.program + " left no volume in " + folder + output;
    return std::string();
}

// "1 zip", "2 zips".
std::string Count(int n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The progress dialog's last words: what the build made, or what stopped it.
std::string OuterSummary(TOuterOutcome outcome, int zipped, int volumes,
                         const std::string& folder) {
    // With two of five volumes zipped this reads "aborted after 2 zips of 5; 3 volumes left in
    // ...". The abort is tested first, so that a stopped build is never reported as done.
    if (outcome == TOuterOutcome::Aborted)
        return "aborted after " + Count(zipped, "zip") + " of " + std::to_string(volumes) + "; " +
               Count(volumes - zipped, "volume") + " left in " + folder + ". press OK to continue.";
    if (volumes == 0) return "done. There was no volume to zip in " + folder + ".";
    return "done. " + Count(zipped, "zip") + " in " + folder + ".";
}

}  // namespace

// The order matters here. The pages come first, because the later connections need their widgets;
// the draft connections come last, so that filling the new widgets starts no draft. The settings
// store made here serves until initForm replaces it.
TmainForm::TmainForm(QStringList parameters, QWidget* parent)
    : QMainWindow(parent), regStorage_(std::make_unique<TRegStorage>()) {
    // A folder given relative to where the program was started must keep meaning that folder
    // after initForm makes the program's folder the current one.
    for (const QString& parameter : parameters)
        parameters_.append(FromStd(files::FullPath(ToStd(parameter))));
    setFont(FormFont());
    setWindowTitle(ApplicationTitle);
    BuildMenus();

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(generalTab = BuildGeneralTab(), QStringLiteral("Release Information"));
    releaseNotesEdit = new TCp437Editor(TCp437Editor::Wrap::AtWidth);
    pages->addTab(releaseNotesTab = BuildEditorTab(QStringLiteral("Release Notes Editor"),
                                                   releaseNotesEdit, nullptr),
                  QStringLiteral("Release Notes"));
    installNotesEdit = new TCp437Editor(TCp437Editor::Wrap::None);
    pages->addTab(installNotesTab = BuildEditorTab(QStringLiteral("Installation Notes Editor"),
                                                   installNotesEdit, nullptr),
                  QStringLiteral("Installation notes"));
    nfoMemo = new TCp437Editor(TCp437Editor::Wrap::None);
    createNFOButton = new QPushButton(QStringLiteral("&Generate"));
    pages->addTab(nfoTab = BuildEditorTab(QStringLiteral("nfo Editor"), nfoMemo, createNFOButton),
                  QStringLiteral("nfo file"));
    fileIdDizMemo = new TCp437Editor(TCp437Editor::Wrap::None);
    createFileIdDizButton = new QPushButton(QStringLiteral("&Generate"));
    fileIdDizNote = new QLabel(QStringLiteral(
        "Each zip gets a file_id.diz of its own, generated from the template with its disk "
        "number: edits made here do not go into the zips."));
    pages->addTab(fileIdDizTab = BuildEditorTab(QStringLiteral("file_id.diz Editor"), fileIdDizMemo,
                                                createFileIdDizButton, fileIdDizNote),
                  QStringLiteral("file_id.diz"));
    pages->addTab(packageTab = BuildPackageTab(), QStringLiteral("Packaging"));
    // The page is chosen before currentChanged is connected, so pagesChange does not run during
    // construction.
    pages->setCurrentWidget(generalTab);
    // All six tabs stay in view: the window's smallest size makes room for them.
    pages->tabBar()->setUsesScrollButtons(false);
    setCentralWidget(pages);
    BuildFindingsDock();

    statusLabel_ = new QLabel(ReadyText);
    // The drivers and the outer build write their progress through this adapter and need not know
    // the label behind it.
    statusBar_ = std::make_unique<TLabelStatusText>(statusLabel_);
    statusBar()->addWidget(statusLabel_, 1);
    // Shown while the archiver runs: the one control the window answers then.
    stopArchiverButton = new QPushButton(QStringLiteral("&Stop"));
    stopArchiverButton->setToolTip(QStringLiteral("Stop the archiver (Esc)"));
    stopArchiverButton->hide();
    statusBar()->addPermanentWidget(stopArchiverButton);
    // The click raises a flag and does no more. The archiver's waiting callback looks at the flag
    // when it is next called and answers false to end the run. The button stays disabled until
    // InnerBuildEnded, so that one request is made per run.
    connect(stopArchiverButton, &QPushButton::clicked, this, [this] {
        archiverStopAsked_ = true;
        stopArchiverButton->setEnabled(false);
    });
    buildThread_ = new TBuildThread(this);
    statusBar()->setSizeGripEnabled(true);

    ConnectGuarded(pages, &QTabWidget::currentChanged, this,
                   [this] { pagesChange(pages->currentIndex()); });
    ConnectGuarded(createNFOButton, &QPushButton::clicked, this,
                   [this] { createNFOButtonClick(); });
    ConnectGuarded(createFileIdDizButton, &QPushButton::clicked, this,
                   [this] { createFileIdDizButtonClick(); });

    // The release in progress is kept a moment after each change, once the start has offered
    // the one kept before.
    draftTimer_ = new QTimer(this);
    // Each change starts the timer anew, so a burst of typing leads to one write, 400 ms after the
    // last change, and not to one for each key.
    draftTimer_->setSingleShot(true);
    draftTimer_->setInterval(400);
    connect(draftTimer_, &QTimer::timeout, this, [this] { KeepDraft(); });
    // Until OfferDraft has settled the kept draft, changes are ignored. Otherwise the texts
    // initForm loads at the start would overwrite the very draft that is about to be offered.
    auto changed = [this] {
        if (draftKept_) draftTimer_->start();
    };
    connect(StringGrid, &QTableWidget::cellChanged, this, changed);
    for (TCp437Editor* editor : {releaseNotesEdit, installNotesEdit, nfoMemo, fileIdDizMemo})
        connect(editor, &QTextEdit::textChanged, this, changed);
    for (QLineEdit* box :
         {targetFolderEdit, outerFilesEdit, innerFilesEdit, SourceFolderEdit, baseFolderEdit})
        connect(box, &QLineEdit::textChanged, this, changed);

    resize(676, 441);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The widgets go after the window's own members: their last signals must not reach it.
TmainForm::~TmainForm() {
    // The lambdas connected with this window as their context are cut off as well. They use
    // members such as draftTimer_ and regStorage_, which are no longer usable when the base class
    // deletes the child widgets.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// Must be called before the window is first shown: initForm runs this dialog when there are no
// stored settings yet.
void TmainForm::SetOptionForm(TOptionForm* form) { optionForm_ = form; }

// Building() copes with a missing dialog, but the outer build runs in it, so it has to be set
// before packing starts.
void TmainForm::SetProgressForm(TprogressForm* form) { progressForm_ = form; }

void TmainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    VerifyRelease1 = file->addAction(QStringLiteral("&Verify release..."));
    file->addSeparator();
    Quit1 = file->addAction(QStringLiteral("&Quit"));
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    Preferences1 = edit->addAction(QStringLiteral("&Preferences"));
    Check1 = edit->addAction(QStringLiteral("&Check"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    UserGuide1 = help->addAction(QStringLiteral("&User Guide"));
    UserGuide1->setShortcut(QKeySequence(Qt::Key_F1));
    About1 = help->addAction(QStringLiteral("&About"));
    ConnectGuarded(VerifyRelease1, &QAction::triggered, this, [this] { VerifyRelease1Click(); });
    ConnectGuarded(Quit1, &QAction::triggered, this, [this] { Quit1Click(); });
    ConnectGuarded(Preferences1, &QAction::triggered, this, [this] { Preferences1Click(); });
    ConnectGuarded(Check1, &QAction::triggered, this, [this] { Check1Click(); });
    ConnectGuarded(UserGuide1, &QAction::triggered, this, [this] { ShowUserGuide(this); });
    ConnectGuarded(About1, &QAction::triggered, this, [this] { About1Click(); });
}

QWidget* TmainForm::BuildGeneralTab() {
    auto* tab = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("Release Information"), tab);
    StringGrid = new TTagGrid(5, box);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->horizontalHeader()->setMinimumSectionSize(10);
    StringGrid->setColumnWidth(0, 150);
    StringGrid->setColumnWidth(1, 400);
    StringGrid->verticalHeader()->setMinimumSectionSize(18);
    StringGrid->verticalHeader()->setDefaultSectionSize(18);
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid->setFrameShape(QFrame::NoFrame);
    // Base is the colour painted behind the cells. Taking the button colour for it lets the empty
    // part of the grid blend in with the group box.
    QPalette palette = StringGrid->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    StringGrid->setPalette(palette);
    for (int row = 0; row < StringGrid->rowCount(); ++row) {
        setCell(row, 0, QString());
        setCell(row, 1, QString());
    }

    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(StringGrid);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(box);
    return tab;
}

// The bottom row exists for the button's sake: without a button the note is not placed either. The
// group box takes the spare height, and the row keeps the height it needs.
QWidget* TmainForm::BuildEditorTab(const QString& boxCaption, TCp437Editor* editor,
                                   QPushButton* button, QLabel* note) {
    auto* tab = new QWidget;
    auto* box = new QGroupBox(boxCaption, tab);
    // Narrow margins leave room for 80 columns of NFO text at the first window size.
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    boxLayout->addWidget(editor);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(box, 1);
    if (button) {
        button->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        auto* row = new QHBoxLayout;
        // Either the note or an empty stretch takes the free width, so the button sits at the
        // right edge in both cases.
        if (note) {
            note->setWordWrap(true);
            row->addWidget(note, 1);
        } else {
            row->addStretch(1);
        }
        row->addWidget(button, 0, Qt::AlignRight | Qt::AlignVCenter);
        layout->addLayout(row);
    }
    return tab;
}

QWidget* TmainForm::BuildPackageTab() {
    auto* tab = new QWidget;

    auto* innerBox = new QGroupBox(QStringLiteral("Inner package information"), tab);
    innerFilesEdit = FileNameEdit(8, innerBox);
    SourceFolderEdit = new QLineEdit(innerBox);
    sourceSpeedButton = FolderButton(innerBox);
    createInnerPackageButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                               QStringLiteral("C&reate"), innerBox);
    // Stays disabled until the source box has text; SourceFolderEditChange switches it with each
    // change of that box.
    createInnerPackageButton->setEnabled(false);
    auto* inner = new QGridLayout(innerBox);
    inner->addWidget(BuddyLabel(QStringLiteral("File&names:"), innerFilesEdit, innerBox), 0, 0);
    inner->addWidget(innerFilesEdit, 0, 1);
    inner->addWidget(BuddyLabel(QStringLiteral("&Source folder:"), SourceFolderEdit, innerBox), 1,
                     0);
    inner->addWidget(SourceFolderEdit, 1, 1);
    inner->addWidget(sourceSpeedButton, 1, 2);
    inner->addWidget(createInnerPackageButton, 2, 1, 1, 2, Qt::AlignRight);

    auto* outerBox = new QGroupBox(QStringLiteral("Outer package information"), tab);
    targetFolderEdit = new QLineEdit(outerBox);
    outerFilesEdit = FileNameEdit(6, outerBox);
    baseFolderEdit = new QLineEdit(outerBox);
    baseSpeedButton = FolderButton(outerBox);
    createOuterPackageButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                               QStringLiteral("&Create"), outerBox);
    auto* outer = new QGridLayout(outerBox);
    outer->addWidget(BuddyLabel(QStringLiteral("&Target folder:"), targetFolderEdit, outerBox), 0,
                     0);
    outer->addWidget(targetFolderEdit, 0, 1, 1, 2);
    outer->addWidget(BuddyLabel(QStringLiteral("Fi&lenames:"), outerFilesEdit, outerBox), 1, 0);
    outer->addWidget(outerFilesEdit, 1, 1, 1, 2);
    outer->addWidget(BuddyLabel(QStringLiteral("&Base folder:"), baseFolderEdit, outerBox), 2, 0);
    outer->addWidget(baseFolderEdit, 2, 1);
    outer->addWidget(baseSpeedButton, 2, 2);
    checkButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                  QStringLiteral("Chec&k"), outerBox);
    auto* outerButtons = new QHBoxLayout;
    outerButtons->addStretch(1);
    outerButtons->addWidget(checkButton);
    outerButtons->addWidget(createOuterPackageButton);
    outer->addLayout(outerButtons, 3, 1, 1, 2);

    archiveOptionsBox = new QGroupBox(QStringLiteral("Inner archive type"), tab);
    // The buttons are made in the order of the Archivers table. A button's position is therefore
    // the archiver number that the settings store, MakeCompression takes and ArchiverIndex
    // returns, so the buttons must not be sorted or filtered on their own.
    for (const TArchiverTable& table : Archivers)
        archiverButtons.push_back(new QRadioButton(FromStd(table.buttonText), archiveOptionsBox));
    recurseCheckBox = new QCheckBox(QStringLiteral("Recurse subfolders"), archiveOptionsBox);
    recurseCheckBox->setChecked(true);
    volumeSizeCombo = new QComboBox(archiveOptionsBox);
    compressionCombo = new QComboBox(archiveOptionsBox);
    optionsEdit = new QLineEdit(archiveOptionsBox);
    // The drivers fill the choices through these adapters, as CompressionTypeChange does with
    // fillChoices, and so do not touch the Qt widgets directly.
    volumeSizeList_ = std::make_unique<TComboChoiceList>(volumeSizeCombo);
    compressionList_ = std::make_unique<TComboChoiceList>(compressionCombo);
    optionsBox_ = std::make_unique<TLineEditTextBox>(optionsEdit);
    auto* options = new QGridLayout(archiveOptionsBox);
    int row = 0;
    // The running row number moves the rest down by itself when the table of archivers grows.
    for (QRadioButton* button : archiverButtons) options->addWidget(button, row++, 0, 1, 2);
    options->addWidget(recurseCheckBox, row++, 0, 1, 2);
    options->addWidget(
        BuddyLabel(QStringLiteral("&Volume size:"), volumeSizeCombo, archiveOptionsBox), row, 0);
    options->addWidget(volumeSizeCombo, row++, 1);
    options->addWidget(
        BuddyLabel(QStringLiteral("Com&pression:"), compressionCombo, archiveOptionsBox), row, 0);
    options->addWidget(compressionCombo, row++, 1);
    options->addWidget(
        BuddyLabel(QStringLiteral("&Other options:"), optionsEdit, archiveOptionsBox), row, 0);
    options->addWidget(optionsEdit, row++, 1);
    // The row after the last one takes the spare height, which keeps the options together at the
    // top.
    options->setRowStretch(row, 1);

    auto* layout = new QGridLayout(tab);
    layout->addWidget(innerBox, 0, 0);
    layout->addWidget(outerBox, 1, 0);
    layout->addWidget(archiveOptionsBox, 0, 1, 2, 1);
    layout->setColumnStretch(0, 1);

    // Looks up regStorage_ at each call. initForm replaces the store, so a reference taken once
    // here would dangle after the first set-up.
    auto settings = [this]() -> TRegStorage& { return *regStorage_; };
    recentSourceFolders = new TRecentFolders(SourceFolderEdit, sourceSpeedButton,
                                             setting::RecentSourceFolders, settings);
    recentBaseFolders =
        new TRecentFolders(baseFolderEdit, baseSpeedButton, setting::RecentBaseFolders, settings);
    // No pointer is kept, because the filter makes the window its parent and is deleted with it.
    new TFolderDrop(this, [this](const QString& folder) { FolderDropped(folder); });

    ConnectGuarded(sourceSpeedButton, &QToolButton::clicked, this,
                   [this] { sourceSpeedButtonClick(); });
    ConnectGuarded(baseSpeedButton, &QToolButton::clicked, this,
                   [this] { baseSpeedButtonClick(); });
    ConnectGuarded(SourceFolderEdit, &QLineEdit::textChanged, this,
                   [this] { SourceFolderEditChange(); });
    ConnectGuarded(createInnerPackageButton, &QPushButton::clicked, this,
                   [this] { createInnerPackageButtonClick(); });
    ConnectGuarded(createOuterPackageButton, &QPushButton::clicked, this,
                   [this] { createOuterPackageButtonClick(); });
    ConnectGuarded(checkButton, &QPushButton::clicked, this, [this] { checkButtonClick(); });
    // clicked comes from the user alone; setChecked does not emit it. initForm therefore calls the
    // handler itself when it changes the box.
    ConnectGuarded(recurseCheckBox, &QCheckBox::clicked, this, [this] { recurseCheckBoxClick(); });
    // A change of archiver toggles two buttons, the one switched off and the one switched on. The
    // test for checked lets just the new one through.
    for (QRadioButton* button : archiverButtons)
        connect(button, &QRadioButton::toggled, this, [this, button](bool checked) {
            if (checked) Guarded([this, button] { CompressionTypeChange(button); });
        });
    // The page scrolls rather than holding the window at its height: the findings list below it
    // then takes its room from the page, and the window keeps its size.
    auto* scroll = new QScrollArea;
    scroll->setWidget(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// Makes the cell's item at its first use and afterwards changes its text alone, so the flags and
// colours of the name column are set once. A new text also emits cellChanged, which starts the
// draft timer once drafts are kept.
void TmainForm::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = StringGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (column == 0) {  // the fixed column of names: a click or Tab never stops there
            item->setFlags(Qt::NoItemFlags);
            item->setBackground(StringGrid->palette().color(QPalette::Button));
            item->setForeground(StringGrid->palette().color(QPalette::Text));
        }
        StringGrid->setItem(row, column, item);
    }
    item->setText(text);
}

QString TmainForm::StatusText() const { return statusLabel_->text(); }

void TmainForm::SetStatusText(const QString& text) { statusLabel_->setText(text); }

QString TmainForm::cellText(int row, int column) const {
    QTableWidgetItem* item = StringGrid->item(row, column);
    return item ? item->text() : QString();
}

// The position in the list is the row in the grid. getTag and changeTag rely on this when they use
// the result of FindTagRow as a row number, so no row may be skipped here, not even an empty one.
std::vector<TTagRow> TmainForm::tagRows() const {
    std::vector<TTagRow> rows;
    for (int row = 0; row < StringGrid->rowCount(); ++row)
        rows.push_back({ToStd(cellText(row, 0)), ToStd(cellText(row, 1))});
    return rows;
}

// The grid's cells are read and written as they are, so a value is never passed through the
// 8-bit text of the libraries and back.
QString TmainForm::getTag(const QString& name, const QString& defaultValue) const {
    // The default stands for a missing row, not for an empty value: a tag that exists but was left
    // blank gives an empty text.
    int row = FindTagRow(tagRows(), ToStd(name));
    return row < 0 ? defaultValue : cellText(row, 1);
}

bool TmainForm::changeTag(const QString& name, const QString& value) {
    // An unknown name leaves the grid as it is and gives false. ApplyDraft and Preferences1Click
    // depend on that for tags that the present settings no longer list.
    int row = FindTagRow(tagRows(), ToStd(name));
    if (row < 0) return false;
    setCell(row, 1, value);
    return true;
}

// The release notes are taken with the line breaks the editor shows, because that editor wraps at
// a set width. The installation notes do not wrap, so their own lines serve. The wrap column must
// be set before this is called, as createNFOButtonClick does.
TReleaseDocument TmainForm::releaseDocument() const {
    TReleaseDocument document;
    document.tags = tagRows();
    document.releaseNotes = releaseNotesEdit->DisplayedLines();
    document.installNotes = installNotesEdit->Lines();
    document.releaseNotesTyped = releaseNotesEdit->DisplayedTypedLines();
    document.installNotesTyped = installNotesEdit->TypedLines();
    document.nfo = nfoMemo->Lines();
    document.fileIdDiz = fileIdDizMemo->Lines();
    return document;
}

void TmainForm::fillTag(const QString& name, const QString& value, TCp437Editor& lines, char fill) {
    // Works on a copy of the editor's lines and then puts the whole text back. The leading ::
    // calls the free function of the same name; without it the member's own name would hide that
    // function.
    std::vector<std::string> text = lines.Lines();
    ::fillTag(QStringToCp437(name), QStringToCp437(value), text, fill);
    lines.SetLines(text);
}

void TmainForm::fillTagLines(const QString& name, const std::vector<std::string>& block,
                             TCp437Editor& lines, char fill) {
    // The result of the free function says whether the block was too large for its field. The user
    // is told so, and the lines go back into the editor in either case.
    std::vector<std::string> text = lines.Lines();
    if (::fillTagLines(QStringToCp437(name), block, text, fill))
        ui::Dialogs().Information(NotesDidNotFitWarning);
    lines.SetLines(text);
}

std::string TmainForm::SelectFolder(const std::string& title, const std::string& defaultValue) {
    return ui::SelectFolder(title, defaultValue);
}

void TmainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored. Running FormShow then would reload the templates over the texts in the editors.
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

// The driver goes first, so that the set-up does not ask about files it generated. The draft comes
// last, because initForm writes to the tags, the editors and the folder boxes and would overwrite
// what the draft put there.
void TmainForm::FormShow() {
    currentCompression_.reset();
    initForm();
    OfferDraft();
}

void TmainForm::closeEvent(QCloseEvent* event) {
    // The archiver or the zips would go on writing after the window.
    if (Building()) {
        event->ignore();
        return;
    }
    // An active timer means a change of the last 400 ms has not been written yet. It is written
    // now, since the timer will not get to it once the program ends.
    if (draftTimer_->isActive()) KeepDraft();
    QMainWindow::closeEvent(event);
}

std::string TmainForm::DraftPath() { return ReleaseDraftPath(files::UserStateDir()); }

// The values are given by position, so their order must match the members of TReleaseDraft, and a
// value added here needs its counterpart in ApplyDraft. The release notes are taken with Lines(),
// not as displayed, so that the editor's wrapping does not turn into real line breaks when the
// draft comes back.
TReleaseDraft TmainForm::releaseDraft() const {
    return {tagRows(),
            releaseNotesEdit->Lines(),
            installNotesEdit->Lines(),
            nfoMemo->Lines(),
            fileIdDizMemo->Lines(),
            ToStd(targetFolderEdit->text()),
            ToStd(outerFilesEdit->text()),
            ToStd(innerFilesEdit->text()),
            ToStd(SourceFolderEdit->text()),
            ToStd(baseFolderEdit->text())};
}

// A draft that cannot be written costs no box at each change: the status bar says so.
void TmainForm::KeepDraft() {
    // The close and quit handlers call this directly while the timer still runs; stopping it
    // avoids a second write of the same draft.
    draftTimer_->stop();
    try {
        WriteReleaseDraft(DraftPath(), releaseDraft());
    } catch (const std::exception& e) {
        SetStatusText(QStringLiteral("The release in progress cannot be kept: ") +
                      FromStd(e.what()));
    }
}

void TmainForm::DropDraft() {
    // The timer must stop before the file goes, or a change still waiting would write the draft
    // again just after it was deleted.
    draftTimer_->stop();
    files::DeleteFile(DraftPath());
}

// The release a closed window left unpacked, offered once on the next start; No forgets it.
void TmainForm::OfferDraft() {
    if (std::optional<TReleaseDraft> draft = ReadReleaseDraft(DraftPath())) {
        // The name serves the question alone. A draft without that tag, or with an empty one, is
        // offered without a name in quotes.
        const int row = FindTagRow(draft->tags, "release-name");
        const std::string name = row < 0 ? std::string() : draft->tags[std::size_t(row)].value;
        if (ui::Dialogs().Question("Continue the release " +
                                   (name.empty() ? std::string() : "\"" + name + "\" ") +
                                   "that was not packed when the program last closed?"))
            ApplyDraft(*draft);
        else
            DropDraft();
    }
    // Set after the answer, so at the first start neither the loading in initForm nor ApplyDraft
    // counts as a change. From here on changes start the draft timer.
    draftKept_ = true;
}

void TmainForm::ApplyDraft(const TReleaseDraft& draft) {
    // Rows are matched by position first, which lets two tags of the same name keep their own
    // values. Where the names differ, changeTag looks by name: with A, B, C in the grid and A, C
    // in the draft, the draft's second value goes to the third row. A tag the grid no longer has
    // is passed over.
    const std::vector<TTagRow> rows = tagRows();
    for (std::size_t i = 0; i < draft.tags.size(); ++i) {
        if (i < rows.size() && rows[i].name == draft.tags[i].name)
            setCell(static_cast<int>(i), 1, FromStd(draft.tags[i].value));
        else
            changeTag(FromStd(draft.tags[i].name), FromStd(draft.tags[i].value));
    }
    releaseNotesEdit->SetLines(draft.releaseNotes);
    installNotesEdit->SetLines(draft.installNotes);
    nfoMemo->SetLines(draft.nfo);
    fileIdDizMemo->SetLines(draft.fileIdDiz);
    targetFolderEdit->setText(FromStd(draft.targetFolder));
    outerFilesEdit->setText(FromStd(draft.outerFiles));
    innerFilesEdit->setText(FromStd(draft.innerFiles));
    SourceFolderEdit->setText(FromStd(draft.sourceFolder));
    baseFolderEdit->setText(FromStd(draft.baseFolder));
    // Boxes that held the proposals still follow the release name.
    proposedNames_ = ProposePackagingNames(ToStd(getTag(QStringLiteral("release-name"), {})),
                                           regStorage_->ReadStr(setting::ShortName), {});
}

// Loads the window from the settings, on showing and again after the preferences were accepted.
// The store comes first, as the rest reads from it. The copies in loadedNfo_, loadedDiz_ and
// loadedTags_ record what was loaded, so that Preferences1Click can later tell typed text from
// loaded text.
void TmainForm::initForm() {
    setWindowTitle(QStringLiteral("Veldrin - version 0.%1").arg(ProgramVersion));
    // Forgets the button handled last, so that CompressionTypeChange below does not take the
    // stored archiver for one already set up and return early.
    lastArchiverButton_ = nullptr;
    files::ProgramHomeDir();  // the per-user folder, filled when installed
    // The old store is destroyed here. Whoever holds a pointer to it has to be given the new one,
    // which is why the driver gets its session store again below.
    regStorage_ = std::make_unique<TRegStorage>();

    // First start: the Settings key comes into being when the preferences are confirmed. A user
    // who cancels works with the defaults the dialog showed, in this session only: nothing is
    // stored, so the next start asks again.
    if (!regStorage_->OpenSettings() && RunModal(*optionForm_) != QDialog::Accepted &&
        !regStorage_->OpenSettings())
        regStorage_->KeepInMemory(PreferenceTexts(ReadPreferences()));
    // A driver that outlives the earlier store keeps its choices where the new one does.
    if (currentCompression_) currentCompression_->SetSessionStore(sessionStore());

    std::string storedText = regStorage_->ReadStr(setting::CurrentVersion);
    int stored = StrToInt(storedText);
    // With 21 stored, the about dialog appears and 23 is written, so the next start is quiet. With
    // 25 stored, the number is left alone, and the warning returns at each set-up by this older
    // program.
    if (stored < ProgramVersion) {
        About1Click();
        regStorage_->WriteStr(setting::CurrentVersion, std::to_string(ProgramVersion));
    } else if (stored > ProgramVersion) {
        ui::Dialogs().Information("Warning: This is version " + std::to_string(ProgramVersion) +
                                  " and we have detected that version " + storedText +
                                  " has once been installed.");
    }

    // A single parameter is taken as the source folder for this session and is not written to the
    // settings. With none, or with more than one, the box gets the folder used last.
    if (parameters_.size() == 1) {
        SourceFolderEdit->setText(parameters_.constFirst());
        SetStatusText(QStringLiteral("ready... [initialized with source folder: \"%1\"]")
                          .arg(SourceFolderEdit->text()));
    } else {
        SourceFolderEdit->setText(FromStd(regStorage_->ReadStr(setting::LastSourceDir)));
    }

    // Checking a button that was not checked runs its click handler; a checked one runs nothing.
    int archiver = regStorage_->ReadInt(setting::LastArchiver);
    // The number comes from the settings, so it is checked against the table before it is used as
    // an index. A value outside the range leaves the buttons as they are.
    if (archiver >= 0 && archiver < ArchiverCount && !archiverButtons[archiver]->isChecked()) {
        {
            // With the signal blocked, the toggled handler stays out and the call below does the
            // work once. An exception from it then ends initForm and reaches the caller, instead
            // of being handled inside the button's connection.
            QSignalBlocker blocker(archiverButtons[archiver]);
            archiverButtons[archiver]->setChecked(true);
        }
        CompressionTypeChange(archiverButtons[archiver]);
    }

    // A row without a stored value keeps the text it has.
    const auto [names, values] = ReadStoredTags(*regStorage_);
    // At least one row stays even when no tags are stored, so that the current cell set below
    // exists.
    StringGrid->setRowCount(std::max<int>(1, static_cast<int>(names.size())));
    for (int row = 0; row < StringGrid->rowCount(); ++row) {
        if (row < static_cast<int>(names.size()))
            setCell(row, 0, FromStd(names[static_cast<std::size_t>(row)]));
        if (!StringGrid->item(row, 1)) setCell(row, 1, QString());
    }
    // The two lists may differ in length: values beyond the last row are ignored.
    for (int row = 0; row < StringGrid->rowCount() && row < static_cast<int>(values.size()); ++row)
        setCell(row, 1, FromStd(values[static_cast<std::size_t>(row)]));
    StringGrid->setCurrentCell(0, 1);  // and so its editor is open

    bool recurse = regStorage_->ReadFlag(setting::RecurseFolders);
    if (recurseCheckBox->isChecked() != recurse) {
        recurseCheckBox->setChecked(recurse);
        recurseCheckBoxClick();
    }

    baseFolderEdit->setText(FromStd(regStorage_->ReadStr(setting::PackagedFolder)));
    fileIdDizNote->setVisible(regStorage_->ReadFlag(setting::DiskNumbers));
    nfoMemo->LoadFromFile(files::ProgramHomePath(regStorage_->ReadStr(setting::CleanNFO)));
    // Read back from the editor, not from the file, so that a difference made by the editor's own
    // conversion does not count as an edit later.
    loadedNfo_ = nfoMemo->Lines();
    releaseNotesEdit->SetWrapColumn(NotesWrapColumn(nfoMemo->Lines()));
    fileIdDizMemo->LoadFromFile(
        files::ProgramHomePath(regStorage_->ReadStr(setting::CleanFileIdDiz)));
    loadedDiz_ = fileIdDizMemo->Lines();
    // The date goes in before loadedTags_ is taken. The other way round, the date set here would
    // look like a typed value, and Preferences1Click would carry it over as one.
    changeTag(QStringLiteral("date"), TodayText());
    loadedTags_ = tagRows();
}

void TmainForm::Quit1Click() {
    // Writes a change still waiting for the timer before the program is told to end.
    if (draftTimer_->isActive()) KeepDraft();
    QCoreApplication::quit();
}

// The new settings take effect where nothing was typed: tag values the user changed, the texts
// of the editors once generated or edited and the source folder box come back after initForm,
// also when it fails part way.
void TmainForm::Preferences1Click() {
    if (RunModal(*optionForm_) != QDialog::Accepted) return;
    // The members are set in the order they are declared, before initForm runs, and the destructor
    // puts them back on a normal return and on an exception alike. The notes editors need no place
    // here, because initForm does not replace their text.
    struct Restore {
        TmainForm& form;
        std::vector<TTagRow> typed = form.typedTags();
        std::optional<std::vector<std::string>> nfo =
            form.editedText(*form.nfoMemo, form.loadedNfo_);
        std::optional<std::vector<std::string>> diz =
            form.editedText(*form.fileIdDizMemo, form.loadedDiz_);
        QString source = form.SourceFolderEdit->text();
        ~Restore() {
            for (const TTagRow& row : typed) form.changeTag(FromStd(row.name), FromStd(row.value));
            // An empty optional means the text was still as loaded, so the newly chosen template
            // stays in the editor.
            if (nfo) form.nfoMemo->SetLines(*nfo);
            if (diz) form.fileIdDizMemo->SetLines(*diz);
            form.SourceFolderEdit->setText(source);
        }
    } restore{*this};
    initForm();
}

// Compares by position with the tags initForm loaded. A row beyond that list counts as typed,
// because there is nothing to compare it with.
std::vector<TTagRow> TmainForm::typedTags() const {
    std::vector<TTagRow> typed, rows = tagRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i >= loadedTags_.size() || rows[i].value != loadedTags_[i].value)
            typed.push_back(rows[i]);
    return typed;
}

// Gives the editor's lines if they differ from the loaded ones, and no value if they are equal. A
// text that was emptied by hand is an edit too and comes back as an empty list, which differs from
// no value.
std::optional<std::vector<std::string>> TmainForm::editedText(
    const TCp437Editor& editor, const std::vector<std::string>& loaded) {
    std::vector<std::string> lines = editor.Lines();
    if (lines == loaded) return std::nullopt;
    return lines;
}

void TmainForm::VerifyRelease1Click() {
    // Joins the two boxes with the same function as the outer build does, so the folder verified
    // is the one the next build would write to.
    const std::string folder =
        ReleaseFolder(ToStd(baseFolderEdit->text()), ToStd(targetFolderEdit->text()));
    if (folder.empty()) {
        ui::Dialogs().Information(
            "There is no release folder: the base folder and the target "
            "folder are both empty.");
        return;
    }
    std::vector<std::string> problems;
    {
        // The destructor restores the cursor even if the verification throws. The block ends
        // before the dialog opens, so the dialog does not appear under a wait cursor.
        struct TWaitCursor {
            TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
        } waitCursor;
        problems = VerifyRelease(folder);
    }
    TverifyForm form(folder, problems, this);
    RunModal(form);
}

void TmainForm::About1Click() {
    // The window owns its about dialogs: the one shown before would otherwise live as long as it
    // does.
    delete aboutForm_;
    aboutForm_ = new TaboutForm(this);
    RunModal(*aboutForm_);
}

void TmainForm::sourceSpeedButtonClick() {
    // The box's present text goes in as the default value. The result is shown, stored as the last
    // source folder and put first in the recent list, the same three steps as for a dropped
    // folder.
    SourceFolderEdit->setText(FromStd(
        SelectFolder("Select source folder for packing...", ToStd(SourceFolderEdit->text()))));
    regStorage_->WriteStr(setting::LastSourceDir, ToStd(SourceFolderEdit->text()));
    recentSourceFolders->Remember(SourceFolderEdit->text());
}

void TmainForm::FolderDropped(const QString& folder) {
    SourceFolderEdit->setText(folder);
    regStorage_->WriteStr(setting::LastSourceDir, ToStd(folder));
    recentSourceFolders->Remember(folder);
    // A drop can land while another page covers the source box, so the status bar names the folder
    // that was taken.
    SetStatusText(QStringLiteral("Source folder: \"%1\"").arg(folder));
}

void TmainForm::baseSpeedButtonClick() {
    // A cancelled pick leaves the box as it was: an empty box would put the next release into
    // the program's own folder.
    std::optional<std::string> folder = ui::Dialogs().BrowseForFolder("Select base folder...");
    if (!folder) return;
    // The target folder is appended to this text directly, so it must end in a separator; the
    // browser gives folders without one.
    baseFolderEdit->setText(FromStd(files::IncludeTrailingDelimiter(*folder)));
    regStorage_->WriteStr(setting::LastBaseDir, ToStd(baseFolderEdit->text()));
    recentBaseFolders->Remember(baseFolderEdit->text());
}

void TmainForm::SourceFolderEditChange() {
    createInnerPackageButton->setEnabled(!SourceFolderEdit->text().isEmpty());
}

void TmainForm::pagesChange(int index) {
    // Proposals are made when the Packaging page comes up, not while the name is typed. An empty
    // release name leaves the boxes as they are.
    if (pages->widget(index) != packageTab) return;
    std::string releaseName = ToStd(getTag(QStringLiteral("release-name"), QString()));
    if (releaseName.empty()) return;
    // A box that still holds the name proposed last follows the release name: a second
    // release gets names and a folder of its own unless the user chose them.
    auto untouched = [](QLineEdit* box, const std::string& proposed) {
        std::string text = ToStd(box->text());
        // An untouched box is passed on as empty, which asks for a new proposal; other text is
        // passed on as the user's own choice. If "abc" was proposed, a box with "abc" follows the
        // new release name, and one with "xyz" keeps its text.
        return text == proposed ? std::string() : text;
    };
    TPackagingNames current{untouched(outerFilesEdit, proposedNames_.outerFiles),
                            untouched(innerFilesEdit, proposedNames_.innerFiles),
                            untouched(targetFolderEdit, proposedNames_.targetFolder)};
    const std::string shortName = regStorage_->ReadStr(setting::ShortName);
    TPackagingNames names = ProposePackagingNames(releaseName, shortName, current);
    outerFilesEdit->setText(FromStd(names.outerFiles));
    innerFilesEdit->setText(FromStd(names.innerFiles));
    targetFolderEdit->setText(FromStd(names.targetFolder));
    // Worked out without the current texts, so that what is remembered is the pure proposal.
    // Storing the names shown instead would make a name the user typed look untouched at the next
    // visit, and it would be replaced.
    proposedNames_ = ProposePackagingNames(releaseName, shortName, {});
}

TRegStorage* TmainForm::sessionStore() const {
    // Gives a store when the settings live in memory for this session, and null otherwise. The
    // pointer stays owned by regStorage_ and is valid until initForm makes the next store.
    return regStorage_->InMemory() ? regStorage_.get() : nullptr;
}

QRadioButton* TmainForm::archiverButton(std::string_view name) const {
    const int archiver = ArchiverIndex(name);
    return archiver < 0 ? nullptr : archiverButtons[std::size_t(archiver)];
}

// Puts the driver for the chosen archiver in place of the present one. The old driver saves its
// choices first, while the boxes still show them; after fillChoices they belong to the new
// archiver. If the old driver has generated files, the user may refuse, and then the driver is
// kept.
void TmainForm::CompressionTypeChange(QRadioButton* Sender) {
    if (Sender == lastArchiverButton_) return;
    if (currentCompression_) {
        currentCompression_->saveChoices(ToStd(optionsEdit->text()),
                                         volumeSizeCombo->currentIndex(),
                                         compressionCombo->currentIndex());
        if (currentCompression_->isGenerated() &&
            !ui::Dialogs().Question(
                "By changing archiver the program will forget about generated files. continue?")) {
            // Checking the earlier button runs this handler again, for that button.
            archiverButtons[std::size_t(ArchiverIndexOf(currentCompression_->Table()))]->setChecked(
                true);
            return;
        }
        currentCompression_.reset();
    }
    // The button's position is the archiver number, so the sender must be one of archiverButtons.
    const int archiver = int(std::find(archiverButtons.begin(), archiverButtons.end(), Sender) -
                             archiverButtons.begin());
    currentCompression_ = MakeCompression(archiver, *statusBar_);
    currentCompression_->SetSessionStore(sessionStore());
    // A window has no terminal to show it.
    currentCompression_->ArchiverOutput = process::TOutput::Captured;
    // This is the number initForm reads to select the same archiver at the next start.
    regStorage_->WriteInt(setting::LastArchiver, archiver);
    currentCompression_->fillChoices(*volumeSizeList_, *compressionList_, *optionsBox_);
    // Noted last, so that a button whose driver could not be made does not count as handled.
    lastArchiverButton_ = Sender;
}

void TmainForm::recurseCheckBoxClick() {
    regStorage_->WriteFlag(setting::RecurseFolders, recurseCheckBox->isChecked());
}

// The release notes wrap where the template's notes field ends, so that every line they show
// fits it; the notes are taken as shown only once they follow the template just loaded. A
// template that cannot be read ends the handler before the editor changes.
void TmainForm::createNFOButtonClick() {
    std::vector<std::string> nfoTemplate =
        LoadLines(files::ProgramHomePath(regStorage_->ReadStr(setting::CleanNFO)));
    releaseNotesEdit->SetWrapColumn(NotesWrapColumn(nfoTemplate));
    TReleaseDocument document = releaseDocument();
    // Generation starts from the template just read, not from the editor's text. The fields are
    // therefore still there to fill on a second run, and edits made in the nfo editor are
    // replaced.
    document.nfo = std::move(nfoTemplate);
    // The count is taken once, when the loop starts, and gives the number of messages: 0 shows
    // none, 2 shows the warning twice. The result goes into the editor in any case.
    for (int pass = GenerateNfo(document); pass > 0; --pass)
        ui::Dialogs().Information(NotesDidNotFitWarning);
    nfoMemo->SetLines(document.nfo);
}

void TmainForm::createFileIdDizButtonClick() {
    // Just the tags and the template are filled in, for the notes are not passed to this
    // generator. As with the nfo, the template is read anew, so edits in the editor are replaced.
    TReleaseDocument document;
    document.tags = tagRows();
    document.fileIdDiz =
        LoadLines(files::ProgramHomePath(regStorage_->ReadStr(setting::CleanFileIdDiz)));
    GenerateFileIdDiz(document);
    fileIdDizMemo->SetLines(document.fileIdDiz);
}

QString TmainForm::formatDiskNumber(int n) { return FromStd(::formatDiskNumber(n)); }

// The archiver runs on the build's thread. Until the build has ended the window takes no input
// but its Stop button, and the status bar counts the time and the volumes.
void TmainForm::createInnerPackageButtonClick() {
    if (Building()) return;  // the window takes no input then; a call from code is ignored too
    if (!currentCompression_) {
        ui::Dialogs().Information("you dont have a compressor!");
        return;
    }
    // Copies what the build needs out of the widgets while still on the window's thread. The
    // worker gets this copy and does not read the boxes. The values are given by position, so
    // their order must match TInnerBuildRequest.
    TInnerBuildRequest request{ToStd(baseFolderEdit->text()),    ToStd(targetFolderEdit->text()),
                               ToStd(innerFilesEdit->text()),    ToStd(SourceFolderEdit->text()),
                               ToStd(optionsEdit->text()),       volumeSizeCombo->currentIndex(),
                               compressionCombo->currentIndex(), recurseCheckBox->isChecked(),
                               ToStd(outerFilesEdit->text())};
    // Both leftovers of an earlier run are cleared before the thread starts. A stop request still
    // set would end the new run at its first wait, and an old text would name the wrong archiver.
    archiverStopAsked_ = false;
    archiverRunningText_.clear();
    inputBlock_ = std::make_unique<TBuildInputBlock>(this, stopArchiverButton);
    // Shown when the second or the count changes, not on every tick.
    currentCompression_->OnWaiting =
        [this, shown = std::optional<TArchiverWait>()](const TArchiverWait& wait) mutable {
            using std::chrono::seconds, std::chrono::duration_cast;
            // Going from 1.2 to 1.9 seconds changes nothing on the screen, but reaching 2.0 does,
            // and so does a new volume. The first call has nothing to compare with and is shown at
            // once.
            if (!shown ||
                duration_cast<seconds>(wait.elapsed) != duration_cast<seconds>(shown->elapsed) ||
                wait.volumes != shown->volumes) {
                shown = wait;
                // This callback runs on the build's thread, and widgets may be changed on the
                // window's thread alone. The wait is captured by value, because the callback can
                // return before it is shown.
                OnWindowThread([this, wait] { ShowArchiverWait(wait); });
            }
            // False asks for the run to be stopped. It is returned on each call, also when nothing
            // new was shown, so a stop does not wait for the next second.
            return !archiverStopAsked_;
        };
    auto ask = [this](const std::string& text, bool defaultNo) {
        // The text can be captured by reference, because this call does not return before the
        // question is answered.
        return OnWindowThreadAndWait([&text, defaultNo] {
            return defaultNo ? ui::Dialogs().QuestionDefaultNo(text) : ui::Dialogs().Question(text);
        });
    };
    // The first function does the work and leaves its result in innerOutcome_. The second takes
    // over when the work has ended, with the exception that stopped it or null. The driver must
    // stay in place meanwhile, which the input block ensures by keeping the archiver buttons out
    // of reach.
    buildThread_->Start(
        [this, request, ask] {
            innerOutcome_ = BuildInnerPackage(*currentCompression_, request, ask);
        },
        [this](std::exception_ptr failure) {
            Guarded([this, failure] { InnerBuildEnded(failure); });
        });
}

void TmainForm::ShowArchiverWait(const TArchiverWait& wait) {
    // The driver named the archiver before it started it.
    if (archiverRunningText_.isEmpty()) archiverRunningText_ = StatusText();
    stopArchiverButton->show();
    SetStatusText(archiverRunningText_ + QLatin1Char(' ') + ElapsedText(wait.elapsed) +
                  QStringLiteral(", ") + FromStd(VolumesSoFarText(wait.volumes)));
}

void TmainForm::InnerBuildEnded(std::exception_ptr failure) {
    // The window is put back in order before anything else. The rethrow and the boxes below would
    // otherwise leave it without input, with its Stop button showing, after a failed run.
    inputBlock_.reset();
    stopArchiverButton->hide();
    stopArchiverButton->setEnabled(true);
    currentCompression_->OnWaiting = nullptr;
    SetStatusText(ReadyText);
    if (failure) std::rethrow_exception(failure);
    const TInnerOutcome outcome = std::move(innerOutcome_);
    using Kind = TInnerOutcome::Kind;
    // The user said no before the archiver ran, so nothing is reported, and what is known of an
    // earlier build stays valid.
    if (outcome.kind == Kind::Declined) return;
    if (outcome.kind != Kind::Ran && outcome.kind != Kind::Adopted) {
        // Volumes of a run that failed or was stopped are not offered for packing, nor a run
        // that made none; a build that stopped before the folder changes nothing.
        if (outcome.kind == Kind::CommandLineTooLong || outcome.kind == Kind::Stopped)
            innerBuildFailed_ = true;
        ui::Dialogs().Information(InnerOutcomeText(outcome));
        return;
    }
    // Adopted volumes were not made by a run just now. The user is told, and then they count like
    // freshly made ones, without the check of a run's exit code below.
    if (outcome.kind == Kind::Adopted) ui::Dialogs().Information(InnerOutcomeText(outcome));
    if (std::string failure =
            outcome.kind == Kind::Ran
                ? InnerFailure(outcome.run, outcome.volumes, currentCompression_->TargetFolder())
                : std::string();
        !failure.empty()) {
        // Bars the outer build until a later inner build succeeds, even if the failed run left
        // some volumes behind.
        innerBuildFailed_ = true;
        ui::Dialogs().Information(failure);
        return;
    }
    innerBuildFailed_ = false;
    const int count = outcome.volumes;
    if (!ui::Dialogs().Question("Release generated " + std::to_string(count) +
                                " files. Update nfo & diz?"))
        return;
    // The tag must be set before the two generators read the tags. The diz comes before the nfo,
    // so that the document built for the nfo already holds the new diz text.
    changeTag(QStringLiteral("disks"), formatDiskNumber(count));
    createFileIdDizButtonClick();
    createNFOButtonClick();
}

// Covers both builds: the archiver on the window's own build thread and the zips in the progress
// dialog. Closing the window and starting either build are refused while this is true.
bool TmainForm::Building() const {
    return buildThread_->Running() || (progressForm_ && progressForm_->Building());
}

// What cannot be packed at all is said before the checks ask whether to pack anyway.
void TmainForm::createOuterPackageButtonClick() {
    if (Building()) return;
    // Three things bar the way: no driver, a driver that has generated nothing, and a last run
    // that failed or was stopped.
    if (!currentCompression_ || !currentCompression_->isGenerated() || innerBuildFailed_) {
        ui::Dialogs().Information("you need to create inner files first.");
        return;
    }
    if (ReleaseFolder(ToStd(baseFolderEdit->text()), ToStd(targetFolderEdit->text())).empty()) {
        ui::Dialogs().Information("Please enter a target folder first.");
        return;
    }
    if (!ChecksAllowPacking()) return;
    // The dialog gets the build in three parts. The first reads the widgets, the second does the
    // zipping from outerRun_ and the driver, and the third reports the result. Widget access
    // belongs in the first and last parts, not in the middle one.
    progressForm_->SetBuild({[this] { PrepareZips(); },
                             [this] {
                                 outerRun_.outcome =
                                     BuildOuterPackage(*currentCompression_, outerRun_.release,
                                                       *progressForm_, *statusBar_, outerRun_.jobs);
                             },
                             [this] { ZipsEnded(); }});
    RunModal(*progressForm_);
}

// What the outer build needs of the window is taken before its thread starts.
void TmainForm::PrepareZips() {
    // Starts from an empty record, so that no outcome or count of an earlier build can show up in
    // this one's summary.
    outerRun_ = {};
    outerRun_.release = OuterReleaseFor(
        *regStorage_, ReleaseFolder(ToStd(baseFolderEdit->text()), ToStd(targetFolderEdit->text())),
        ToStd(outerFilesEdit->text()), releaseDocument());
    // The release's disks, those an earlier build zipped included: after a stop the first volumes
    // are gone and the build carries on from the lowest one left.
    const TCompression::TVolumesFound found = currentCompression_->VolumesFound();
    // With the lowest volume at index 2 and three volumes found, firstVolume is 2 and volumes is
    // 5: indexes 0 and 1 were zipped before and still count as disks. A negative first means none
    // was found, and both become 0.
    outerRun_.firstVolume = std::max(found.first, 0);
    outerRun_.volumes = found.first < 0 ? 0 : found.first + found.count;
    outerRun_.jobs = OuterJobs(regStorage_->ReadInt(setting::ZipJobs));
}

void TmainForm::ZipsEnded() {
    int left = 0;  // after a stop, the volumes still waiting for their zip
    // An empty file name means there is no volume at that index any more. With five disks, a start
    // at 2 and volumes 3 and 4 still present, left is 2 and the summary speaks of 3 zips, the two
    // of the earlier build included.
    for (int i = outerRun_.firstVolume; i < outerRun_.volumes; ++i)
        if (!currentCompression_->volumeFileName(i).empty()) ++left;
    progressForm_->SetLabel(OuterSummary(outerRun_.outcome, outerRun_.volumes - left,
                                         outerRun_.volumes, outerRun_.release.releaseFolder));
    // After a stop, or when there was no volume to zip, the draft stays, so that the release is
    // offered again at the next start.
    if (outerRun_.outcome == TOuterOutcome::Done && outerRun_.volumes > 0)
        DropDraft();  // packed: nothing to offer
}
