/*
 * Edits the stored preferences in a tabbed dialog of fixed size. Showing the dialog reads the
 * preferences into the widgets, OK gathers them from the widgets and writes them back, and Cancel
 * skips that write. Tag names and values share a grid whose rows can be dragged, so the grid is
 * read in screen order and its rows are put back in their own order before a refill. Key presses
 * in the grid go through an event filter first, which adds and removes rows.
 */
#include "dialogs/OptionForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "platform/UiSeams.h"
#include "settings/Preferences.h"
#include "settings/SettingNames.h"
#include "shell/FolderMenu.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"
#include "widgets/QtText.h"

namespace {

constexpr int NameColumn = 0;
constexpr int ValueColumn = 1;

// The grid, able to tell whether a cell is being edited.
class TagGrid final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Qt keeps state() and EditingState protected, so only a subclass can ask. The casts to
    // TagGrid further down rely on BuildDefaultsPage creating the grid as this class.
    bool Editing() const { return state() == EditingState; }
};

QToolButton* PickerButton(QWidget* parent, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

// Runs the handler inside Guarded at each click. The connection holds its own copy of the handler
// and ends when `context` is destroyed, so a handler that captures the dialog is not called after
// it is gone.
template <class Handler>
void OnClick(QAbstractButton* button, QObject* context, Handler handler) {
    QObject::connect(button, &QAbstractButton::clicked, context, [handler] { Guarded(handler); });
}

}  // namespace

// Only builds the widgets; the stored values arrive when the dialog is shown.
TOptionForm::TOptionForm(QWidget* parent) : QDialog(parent) {
    setFont(FormFont());
    setWindowTitle(QStringLiteral("Veldrin - Options"));

    pages = new QTabWidget(this);
    // The builders return pages without a parent, and addTab makes the tab widget their owner.
    pages->addTab(BuildGeneralPage(), QStringLiteral("General"));
    pages->addTab(BuildFoldersPage(), QStringLiteral("Folders / Source"));
    pages->addTab(BuildDefaultsPage(), QStringLiteral("Defaults"));
    pages->addTab(registerTab = BuildRegisterPage(), QStringLiteral("Register"));

    okButton = new QPushButton(QStringLiteral("&OK"), this);
    cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    // Enter confirms what was typed, Escape discards it, as in every other dialog.
    okButton->setDefault(true);
    // An auto-default button becomes the default while it has the focus, so Enter would cancel
    // there. With this off, Enter stays with OK.
    cancelButton->setAutoDefault(false);
    // The result is OK even when writing the settings fails; the error box has said so.
    connect(okButton, &QPushButton::clicked, this, [this] {
        Guarded([this] { okButtonClick(); });
        accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    setFixedSize(424, 303);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* TOptionForm::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("General Information"), page);
    groupEdit = new QLineEdit(box);
    shortGroupEdit = new QLineEdit(box);
    shortGroupEdit->setMaximumWidth(80);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Group name:"), box), 0, 0);
    grid->addWidget(groupEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Short name:"), box), 1, 0);
    grid->addWidget(shortGroupEdit, 1, 1, Qt::AlignLeft);
    zipJobsSpin = new QSpinBox(box);
    zipJobsSpin->setRange(0, 256);
    // A spin box shows this text in place of its minimum, so 0 reads "one per core" while value()
    // still returns 0, which is what OK stores.
    zipJobsSpin->setSpecialValueText(QStringLiteral("one per core"));
    grid->addWidget(new QLabel(QStringLiteral("Zips written at a time:"), box), 2, 0);
    grid->addWidget(zipJobsSpin, 2, 1, Qt::AlignLeft);
    grid->setRowStretch(3, 1);

    // What the outer build adds to each release.
    auto* extras = new QGroupBox(QStringLiteral("Release extras"), page);
    sfvCheckBox =
        new QCheckBox(QStringLiteral("Write an SFV file with the CRC of every zip"), extras);
    diskNumbersCheckBox =
        new QCheckBox(QStringLiteral("Put each disk's own number into its file_id.diz"), extras);
    auto* extrasLayout = new QVBoxLayout(extras);
    extrasLayout->addWidget(sfvCheckBox);
    extrasLayout->addWidget(diskNumbersCheckBox);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(extras);
    layout->addStretch(1);
    return page;
}

QWidget* TOptionForm::BuildFoldersPage() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("Folders"), page);
    auto* grid = new QGridLayout(box);
    // `edit` and `button` are references to the dialog's own pointers, so each call fills in two
    // members. The click handlers are connected after the four rows because OnClick takes the
    // button pointer as it is at that moment.
    auto addRow = [&](int row, const QString& label, QLineEdit*& edit, QToolButton*& button,
                      QStyle::StandardPixmap icon) {
        edit = new QLineEdit(box);
        button = PickerButton(box, icon);
        grid->addWidget(new QLabel(label, box), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(button, row, 2);
    };
    addRow(0, QStringLiteral("Clean NFO-file:"), cleanNFOEdit, nfoSpeedButton, QStyle::SP_FileIcon);
    addRow(1, QStringLiteral("Clean file_id.diz:"), cleanFileIdDizEdit, fileIdDizSpeedButton,
           QStyle::SP_FileIcon);
    addRow(2, QStringLiteral("Additional file to include:"), otherFilesEdit, otherSpeedButton,
           QStyle::SP_FileIcon);
    addRow(3, QStringLiteral("Package base folder:"), packagedEdit, packagedSpeedButton,
           QStyle::SP_DirOpenIcon);
    grid->setRowStretch(4, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);

    OnClick(nfoSpeedButton, this, [this] { nfoSpeedButtonClick(); });
    OnClick(fileIdDizSpeedButton, this, [this] { fileIdDizSpeedButtonClick(); });
    OnClick(otherSpeedButton, this, [this] { otherSpeedButtonClick(); });
    OnClick(packagedSpeedButton, this, [this] { packagedSpeedButtonClick(); });
    return page;
}

// Builds the tag grid, whose narrow vertical header serves as the drag handles. Dragging changes
// only the visual position of a row; its logical index, which item() uses, stays the same.
QWidget* TOptionForm::BuildDefaultsPage() {
    auto* page = new QWidget;
    auto* box = new QGroupBox(QStringLiteral("Default texts"), page);
    StringGrid = new TagGrid(0, 2, box);
    StringGrid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    StringGrid->horizontalHeader()->setMinimumSectionSize(10);
    StringGrid->setColumnWidth(NameColumn, 170);
    StringGrid->setColumnWidth(ValueColumn, 170);
    QHeaderView* handles = StringGrid->verticalHeader();
    handles->setSectionsMovable(true);
    handles->setMinimumSectionSize(18);
    handles->setDefaultSectionSize(18);
    handles->setSectionResizeMode(QHeaderView::Fixed);
    handles->setFixedWidth(10);
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setFrameShape(QFrame::NoFrame);
    StringGrid->setShowGrid(true);
    StringGrid->setTabKeyNavigation(true);
    QPalette palette = StringGrid->palette();
    // Painting the cells in the button colour lets the grid blend into the page.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    StringGrid->setPalette(palette);
    // The dialog's eventFilter now sees the grid's keys before the grid does.
    StringGrid->installEventFilter(this);
    // The grid is created with no rows; this makes the first one together with its items.
    setRowCount(1);

    auto* note = new QLabel(QStringLiteral("Note: Use INS and DEL to add / delete fields. Change "
                                           "the order of fields by dragging."),
                            box);
    note->setWordWrap(true);
    // Narrow margins and a header row as high as the others leave room for the eight default
    // tags at the dialog's fixed size.
    StringGrid->horizontalHeader()->setFixedHeight(18);
    StringGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);  // whole rows in view
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(6, 4, 6, 4);
    boxLayout->setSpacing(4);
    boxLayout->addWidget(StringGrid, 1);
    boxLayout->addWidget(note);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(box);
    return page;
}

QWidget* TOptionForm::BuildRegisterPage() {
    auto* page = new QWidget;
    const QString fileManager = QString::fromLatin1(shell::FileManagerName);
    registerButton = new QPushButton(QStringLiteral("Register with ") + fileManager, page);
    unregisterButton = new QPushButton(QStringLiteral("Unregister from ") + fileManager, page);
    auto* registerLabel =
        new QLabel(QStringLiteral("By clicking this button, the program will add a context menu to "
                                  "all folders: \"Pack with Veldrin\""),
                   page);
    registerLabel->setWordWrap(true);
    auto* unregisterLabel =
        new QLabel(QStringLiteral("This button removes the context menu."), page);
    unregisterLabel->setWordWrap(true);
    auto* grid = new QGridLayout(page);
    grid->addWidget(registerButton, 0, 0, Qt::AlignTop);
    grid->addWidget(registerLabel, 0, 1, Qt::AlignTop);
    grid->addWidget(unregisterButton, 1, 0, Qt::AlignTop);
    grid->addWidget(unregisterLabel, 1, 1, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    OnClick(registerButton, this, [this] { registerButtonClick(); });
    OnClick(unregisterButton, this, [this] { unregisterButtonClick(); });
    return page;
}

// Gives each added row a header item and two cell items. The cells are needed because item()
// returns null for a cell without one, and fillColumn and GridColumn use the result unchecked.
// Going from 1 row to 3 fills rows 1 and 2 and leaves row 0 as it was; a smaller count skips the
// loop.
void TOptionForm::setRowCount(int count) {
    int old = StringGrid->rowCount();
    StringGrid->setRowCount(count);
    for (int row = old; row < count; ++row) {
        // Without an item the header would show the row number; the empty text keeps the handle
        // blank.
        StringGrid->setVerticalHeaderItem(row, new QTableWidgetItem(QString()));
        StringGrid->setItem(row, NameColumn, new QTableWidgetItem);
        StringGrid->setItem(row, ValueColumn, new QTableWidgetItem);
    }
}

// Surplus texts are dropped. A row without a text is emptied: left as it was, it would keep what
// was typed there before a Cancel, and the next OK would store it.
void TOptionForm::fillColumn(int column, const std::vector<std::string>& texts) {
    for (int row = 0; row < StringGrid->rowCount(); ++row) {
        auto index = static_cast<std::size_t>(row);
        StringGrid->item(row, column)
            ->setText(index < texts.size() ? FromStd(texts[index]) : QString());
    }
}

// Returns a column's texts from top to bottom as seen on screen, which is how a dragged order gets
// stored. With rows A, B, C and C dragged to the top, visual 0 maps to logical 2, and the result
// is C, A, B. Empty rows are included.
std::vector<std::string> TOptionForm::GridColumn(int column) const {
    const QHeaderView* handles = StringGrid->verticalHeader();
    std::vector<std::string> texts;
    for (int visual = 0; visual < StringGrid->rowCount(); ++visual)
        texts.push_back(ToStd(StringGrid->item(handles->logicalIndex(visual), column)->text()));
    return texts;
}

void TOptionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Refilling then would throw away what the user has typed.
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

// Reads the preferences afresh at each showing, so text left over from a cancelled one is
// replaced.
void TOptionForm::FormShow() {
    TPreferences preferences = ReadPreferences();

    // Rows dragged during an earlier showing go back to their places before the refill.
    QHeaderView* handles = StringGrid->verticalHeader();
    // Working upwards, each row moves to its own index and later moves do not disturb it. From the
    // order 2, 0, 1 the first step gives 0, 2, 1 and the second 0, 1, 2.
    for (int logical = 0; logical < handles->count(); ++logical)
        handles->moveSection(handles->visualIndex(logical), logical);

    // The number of names sets the number of rows: eight names make eight rows, and none still
    // leaves one empty row. Both columns are filled after this, since fillColumn writes only to
    // rows that exist.
    setRowCount(std::max<int>(1, static_cast<int>(preferences.tagFields.size())));
    fillColumn(NameColumn, preferences.tagFields);
    fillColumn(ValueColumn, preferences.tagValues);

    groupEdit->setText(FromStd(preferences.groupName));
    shortGroupEdit->setText(FromStd(preferences.shortName));
    zipJobsSpin->setValue(preferences.zipJobs);
    cleanFileIdDizEdit->setText(FromStd(preferences.cleanFileIdDiz));
    cleanNFOEdit->setText(FromStd(preferences.cleanNFO));
    otherFilesEdit->setText(FromStd(preferences.otherFile));
    packagedEdit->setText(FromStd(preferences.packagedFolder));
    sfvCheckBox->setChecked(preferences.writeSfv);
    diskNumbersCheckBox->setChecked(preferences.diskNumbers);
}

// Collects the widgets into a fresh TPreferences and writes it in one call. A setting shown in the
// dialog has to be copied here as well as in FormShow, or what the user entered for it is not
// stored.
void TOptionForm::okButtonClick() {
    TPreferences preferences;
    preferences.groupName = ToStd(groupEdit->text());
    preferences.shortName = ToStd(shortGroupEdit->text());
    preferences.zipJobs = zipJobsSpin->value();
    preferences.cleanFileIdDiz = ToStd(cleanFileIdDizEdit->text());
    preferences.cleanNFO = ToStd(cleanNFOEdit->text());
    preferences.otherFile = ToStd(otherFilesEdit->text());
    preferences.packagedFolder = ToStd(packagedEdit->text());
    // Both columns are read in the same visual order, so each name keeps the index of its value.
    preferences.tagFields = GridColumn(NameColumn);
    preferences.tagValues = GridColumn(ValueColumn);
    preferences.writeSfv = sfvCheckBox->isChecked();
    preferences.diskNumbers = diskNumbersCheckBox->isChecked();
    WritePreferences(preferences);
}

// Opens the file dialog at the path made from the box's present text. Without a choice the box
// keeps its text.
void TOptionForm::pickFile(QLineEdit* edit) {
    if (auto file =
            ui::Dialogs().OpenFile("Select directory", files::ProgramHomePath(ToStd(edit->text()))))
        edit->setText(FromStd(*file));
}

void TOptionForm::nfoSpeedButtonClick() { pickFile(cleanNFOEdit); }

void TOptionForm::fileIdDizSpeedButtonClick() { pickFile(cleanFileIdDizEdit); }

void TOptionForm::otherSpeedButtonClick() { pickFile(otherFilesEdit); }

void TOptionForm::packagedSpeedButtonClick() {
    std::string folder = ui::SelectFolder("select base dir for packaged releases...",
                                          setting::PackagedFolderInDialog);
    // Release folders are this text with the target folder appended directly, so it ends in a
    // separator; the browser gives folders without one.
    packagedEdit->setText(FromStd(files::IncludeTrailingDelimiter(folder)));
}

// Returns true when the key has been dealt with and must not reach the grid, false to let it
// through.
bool TOptionForm::StringGridKeyDown(int key) {
    // While a cell is edited, Insert and Delete act in its text.
    if (static_cast<TagGrid*>(StringGrid)->Editing()) return false;
    if (key == Qt::Key_Insert) {
        // The row is appended, so it gets the next logical index and setRowCount supplies its
        // items.
        setRowCount(StringGrid->rowCount() + 1);
        StringGrid->scrollToBottom();  // the new row is the bottom one
        return true;
    }
    if (key == Qt::Key_Delete) {
        // The bottom row goes, whichever is selected; one tag row always stays.
        if (StringGrid->rowCount() > 1)
            StringGrid->removeRow(
                StringGrid->verticalHeader()->logicalIndex(StringGrid->rowCount() - 1));
        // Delete counts as used even when the last remaining row is kept.
        return true;
    }
    return false;
}

// Returning true stops the event here. `used` starts as false, so a key whose handling did not
// finish goes on to the grid.
bool TOptionForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid && event->type() == QEvent::KeyPress) {
        bool used = false;
        Guarded([&] { used = StringGridKeyDown(static_cast<QKeyEvent*>(event)->key()); });
        if (used) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter confirms the dialog, except that it ends the editing of a grid cell, keeping the text.
void TOptionForm::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the one on the number pad; both count.
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && static_cast<TagGrid*>(StringGrid)->Editing()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both take effect at once, whether the dialog then closes with OK or not.
void TOptionForm::registerButtonClick() { shell::Register(files::ProgramPath()); }

void TOptionForm::unregisterButtonClick() { shell::Unregister(); }
