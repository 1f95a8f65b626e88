/*
 * Shows findings as rows under a line that counts them, and leads from a chosen row back to its
 * finding. SetFindings keeps a copy and adds one top-level row per finding in the same order, so a
 * row's index is also the index in findings_. Clicks, activation and calls from code all go
 * through Choose, which relies on that match.
 */
#include "widgets/FindingsList.h"

#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

#include "widgets/QtText.h"

QString PlaceText(const TFindingPlace& place) {
    // The page each source is shown on, in the order of TFindingSource.
    static constexpr const char* pageOf[] = {
        "Release Information", "Release Notes", "Installation notes", "nfo file",
        "file_id.diz",         "Packaging",     "Packaging",
    };
    // Stops the build when the number of sources and of pages differ, as long as SourceFolder
    // stays the last source; a changed order goes unnoticed.
    static_assert(std::size(pageOf) == static_cast<std::size_t>(TFindingSource::SourceFolder) + 1);
    QString text = QString::fromLatin1(pageOf[static_cast<std::size_t>(place.source)]);
    if (place.line == 0) return text;
    text += place.source == TFindingSource::Tags ? QStringLiteral(", row %1").arg(place.line)
                                                 : QStringLiteral(", line %1").arg(place.line);
    if (place.column > 0) text += QStringLiteral(", column %1").arg(place.column);
    return text;
}

TFindingsList::TFindingsList(QWidget* parent) : QWidget(parent) {
    Summary = new QLabel(this);
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("findings"));
    List->setColumnCount(3);
    List->setHeaderLabels(
        {QStringLiteral("Severity"), QStringLiteral("Place"), QStringLiteral("Message")});
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setWordWrap(false);
    List->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addWidget(Summary);
    layout->addWidget(List, 1);
    auto choose = [this](QTreeWidgetItem* item) { Choose(List->indexOfTopLevelItem(item)); };
    connect(List, &QTreeWidget::itemClicked, this, choose);
    connect(List, &QTreeWidget::itemActivated, this, choose);
    // Gives the summary its text for an empty list from the start.
    SetFindings({});
}

void TFindingsList::SetFindings(const std::vector<TFinding>& findings) {
    findings_ = findings;
    List->clear();
    std::size_t errors = 0;
    for (const TFinding& finding : findings) {
        bool error = finding.severity == TSeverity::Error;
        // True adds 1, and whatever is not an error counts as a warning: three findings with one
        // error give "1 error, 2 warnings".
        errors += error;
        auto* item =
            new QTreeWidgetItem({error ? QStringLiteral("error") : QStringLiteral("warning"),
                                 PlaceText(finding.place), FromStd(finding.message)});
        item->setIcon(0, style()->standardIcon(error ? QStyle::SP_MessageBoxCritical
                                                     : QStyle::SP_MessageBoxWarning));
        item->setToolTip(2, item->text(2));
        // The tree owns the item from here on, and clear() deletes it at the next call.
        List->addTopLevelItem(item);
    }
    std::size_t warnings = findings.size() - errors;
    Summary->setText(
        findings.empty()
            ? QStringLiteral("The checks found nothing to mend.")
            : QStringLiteral("%1 %2, %3 %4. Choose one to go to its place.")
                  .arg(errors)
                  .arg(errors == 1 ? QStringLiteral("error") : QStringLiteral("errors"))
                  .arg(warnings)
                  .arg(warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings")));
    List->resizeColumnToContents(0);
    List->resizeColumnToContents(1);
}

void TFindingsList::Choose(int index) {
    // An item that is not found arrives as -1 and ends here.
    if (index < 0 || index >= static_cast<int>(findings_.size())) return;
    List->setCurrentItem(List->topLevelItem(index));
    // The place is a reference into findings_, so a handler that calls SetFindings must not use it
    // afterwards.
    if (OnChoose) OnChoose(findings_[static_cast<std::size_t>(index)].place);
}
