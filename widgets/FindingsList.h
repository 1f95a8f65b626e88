// The findings of the release checks as a list under a one-line summary; choosing a finding
// (a click, or Enter on it) hands its place to the window, which shows it.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "release/ReleaseChecks.h"

class QLabel;
class QTreeWidget;

class TFindingsList : public QWidget {
    Q_OBJECT
public:
    explicit TFindingsList(QWidget* parent = nullptr);

    void SetFindings(const std::vector<TFinding>& findings);
    const std::vector<TFinding>& Findings() const { return findings_; }
    // Chooses the finding at `index`, as a click on it does.
    void Choose(int index);

    QLabel* Summary;
    QTreeWidget* List;
    std::function<void(const TFindingPlace&)> OnChoose;

private:
    std::vector<TFinding> findings_;
};

// Where a place is in the window's words: the page and the line and column or the row.
QString PlaceText(const TFindingPlace& place);
