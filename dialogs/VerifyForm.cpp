/*
 * Lays out the finished result of a verification, with all its content set in the constructor: a
 * summary line worded by the number of problems, the problems in the order given, and a button
 * that accepts the dialog. It does no checking itself.
 */
#include "dialogs/VerifyForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/QtText.h"

TverifyForm::TverifyForm(const std::string& folder, const std::vector<std::string>& problems,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Verify release"));
    SummaryLabel = new QLabel(this);
    SummaryLabel->setWordWrap(true);
    const QString where = FromStd(folder);
    // The count is filled in before the folder, so a "%1" within the folder's name is not taken
    // for a marker.
    if (problems.empty())
        SummaryLabel->setText(QStringLiteral("No problems found in %1.").arg(where));
    else
        SummaryLabel->setText(problems.size() == 1
                                  ? QStringLiteral("1 problem found in %1:").arg(where)
                                  : QStringLiteral("%1 problems found in %2:")
                                        .arg(static_cast<qsizetype>(problems.size()))
                                        .arg(where));
    ProblemList = new QListWidget(this);
    for (const std::string& problem : problems) ProblemList->addItem(FromStd(problem));
    // With nothing to list, the summary stands alone and the dialog opens smaller.
    ProblemList->setVisible(!problems.empty());
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SummaryLabel);
    layout->addWidget(ProblemList, 1);
    layout->addWidget(CloseButton, 0, Qt::AlignRight);
    resize(problems.empty() ? 420 : 640, problems.empty() ? 100 : 320);
}
