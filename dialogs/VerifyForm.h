// TverifyForm: the result of verifying a release folder, one problem per line of its list, or
// the word that there is none. Close ends it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class TverifyForm : public QDialog {
    Q_OBJECT
public:
    TverifyForm(const std::string& folder, const std::vector<std::string>& problems,
                QWidget* parent = nullptr);

    QLabel* SummaryLabel;
    QListWidget* ProblemList;
    QPushButton* CloseButton;
};
