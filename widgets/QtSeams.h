// The Qt widgets behind the seams of the Qt-free code: a label as the status text, a drop-down
// list as a choice list, a line edit as a text box. The status text may be set from any thread.
#pragma once

#include "platform/UiSeams.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TLabelStatusText final : public ui::IStatusText {
public:
    explicit TLabelStatusText(QLabel* label) : label_(label) {}
    void SetText(const std::string& text) override;

private:
    QLabel* label_;
};

class TComboChoiceList final : public ui::IChoiceList {
public:
    explicit TComboChoiceList(QComboBox* combo) : combo_(combo) {}
    void Clear() override;
    void Add(const std::string& item) override;
    int Count() const override;
    void SetItemIndex(int index) override;
    int ItemIndex() const override;
    void BeginUpdate() override;
    void EndUpdate() override;

private:
    QComboBox* combo_;
};

class TLineEditTextBox final : public ui::ITextBox {
public:
    explicit TLineEditTextBox(QLineEdit* edit) : edit_(edit) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;

private:
    QLineEdit* edit_;
};
