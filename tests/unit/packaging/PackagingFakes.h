// Fakes for the seams the drivers talk through.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/TempFolder.h"
#include "StandIns.h"
#include "packaging/Archivers.h"
#include "platform/UiSeams.h"

// The table of the archiver named `name` in Archivers.
inline const TArchiverTable& ArchiverTable(std::string_view name) {
    // A negative index means no such archiver; throwing here keeps it from being used to index
    // Archivers.
    const int index = ArchiverIndex(name);
    if (index < 0) throw std::invalid_argument("no archiver " + std::string(name));
    return Archivers[index];
}

class FakeStatus final : public ui::IStatusText {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class FakeChoiceList final : public ui::IChoiceList {
public:
    // The selection goes with the items, or the index would point at an item no longer there.
    void Clear() override { items.clear(), index = -1; }
    void Add(const std::string& item) override { items.push_back(item); }
    int Count() const override { return int(items.size()); }
    // An index outside the list clears the selection: with three items, 2 is kept, while 3 or -1
    // gives -1.
    void SetItemIndex(int i) override { index = i >= 0 && i < Count() ? i : -1; }
    int ItemIndex() const override { return index; }
    void BeginUpdate() override { ++updating; }
    void EndUpdate() override { --updating; }
    std::vector<std::string> items;
    int index = -1;
    // Depth of nested updates, back at 0 once each BeginUpdate has had its EndUpdate.
    int updating = 0;
};

class FakeTextBox final : public ui::ITextBox {
public:
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    std::string text;
};

// Messages and questions recorded in order, questions answered from `answers` (No when empty).
class FakeDialogs final : public ui::IDialogs {
public:
    // The fake installs itself for its own lifetime. The destructor sets null, not whatever was
    // installed before, so lifetimes of two fakes must not overlap.
    FakeDialogs() { ui::SetDialogs(this); }
    ~FakeDialogs() override { ui::SetDialogs(nullptr); }
    void Information(const std::string& text) override { said.push_back(text); }
    bool Question(const std::string& text) override {
        // Recorded before the answer is looked up, so a question with no answer queued shows here
        // too.
        said.push_back(text);
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Goes through Question, so the text lands in both lists and one queued answer is used up.
    bool QuestionDefaultNo(const std::string& text) override {
        defaultNo.push_back(text);
        return Question(text);
    }
    std::optional<std::string> BrowseForFolder(const std::string&) override { return {}; }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
        return {};
    }
    std::vector<std::string> said;
    std::vector<std::string> defaultNo;  // the questions whose default answer is No
    // Taken from the front: with {true, false} queued, three questions get Yes, No, No.
    std::deque<bool> answers;
};
