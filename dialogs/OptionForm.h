// TOptionForm: the preferences dialog. It edits the settings the user configures (group names,
// the zips written at a time, template and additional-file paths, base folder, tag names and
// default values), reading them
// afresh each time it is shown and writing them all back on OK.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;

class TOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionForm(QWidget* parent = nullptr);

    void FormShow();
    void okButtonClick();
    void nfoSpeedButtonClick();
    void fileIdDizSpeedButtonClick();
    void otherSpeedButtonClick();
    void packagedSpeedButtonClick();
    // Handles Insert and Delete for the grid; true when the key was used.
    bool StringGridKeyDown(int key);
    void registerButtonClick();
    void unregisterButtonClick();

    // The grid's column of names or values, rows in the order shown.
    std::vector<std::string> GridColumn(int column) const;

    QTabWidget* pages;
    QWidget* registerTab;
    QLineEdit* groupEdit;
    QLineEdit* shortGroupEdit;
    QCheckBox* sfvCheckBox;
    QCheckBox* diskNumbersCheckBox;
    QSpinBox* zipJobsSpin;  // 0 shows as one for each core
    QLineEdit* cleanNFOEdit;
    QToolButton* nfoSpeedButton;
    QLineEdit* cleanFileIdDizEdit;
    QToolButton* fileIdDizSpeedButton;
    QLineEdit* otherFilesEdit;
    QToolButton* otherSpeedButton;
    QLineEdit* packagedEdit;
    QToolButton* packagedSpeedButton;
    // Rows are tags; the horizontal header is the fixed "Name"/"Value" row and the vertical
    // header the narrow fixed column by which rows are dragged.
    QTableWidget* StringGrid;
    QPushButton* registerButton;
    QPushButton* unregisterButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildFoldersPage();
    QWidget* BuildDefaultsPage();
    QWidget* BuildRegisterPage();
    void setRowCount(int count);
    void fillColumn(int column, const std::vector<std::string>& texts);
    void pickFile(QLineEdit* edit);
};
