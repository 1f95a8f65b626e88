/*
 * Forwards each call to a borrowed widget, converting text with FromStd and ToStd on the way.
 */
#include "widgets/QtSeams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "widgets/BuildThread.h"
#include "widgets/QtText.h"

// A build's thread writes here too: the label changes on its own thread, in the order written.
void TLabelStatusText::SetText(const std::string& text) {
    // The lambda holds the label pointer and its own QString, so it needs neither this object nor
    // the caller's string.
    OnWindowThread([label = label_, shown = FromStd(text)] { label->setText(shown); });
}

void TComboChoiceList::Clear() { combo_->clear(); }

void TComboChoiceList::Add(const std::string& item) { combo_->addItem(FromStd(item)); }

int TComboChoiceList::Count() const { return combo_->count(); }

void TComboChoiceList::SetItemIndex(int index) {
    // With 3 items, index 3 or -2 becomes -1, which clears the selection.
    combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
}

int TComboChoiceList::ItemIndex() const { return combo_->currentIndex(); }

// A flag, not a count: one EndUpdate ends any number of BeginUpdate calls.
void TComboChoiceList::BeginUpdate() { combo_->setUpdatesEnabled(false); }

void TComboChoiceList::EndUpdate() { combo_->setUpdatesEnabled(true); }

std::string TLineEditTextBox::Text() const { return ToStd(edit_->text()); }

void TLineEditTextBox::SetText(const std::string& text) { edit_->setText(FromStd(text)); }
