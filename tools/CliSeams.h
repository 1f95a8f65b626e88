// The user-interface seams on the command line: messages and progress on standard error, and
// questions answered by --yes or ending the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "packaging/OuterBuild.h"
#include "platform/UiSeams.h"

// A question that --yes did not answer: the run ends with its text and exit status 2.
class TUnansweredQuestion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Information goes to standard error after `who` ("veldrin-cli pack"); a question is answered Yes
// with `yes` (and shown with its answer unless quiet), else it throws TUnansweredQuestion. There
// are no pickers.
class TCliDialogs final : public ui::IDialogs {
public:
    TCliDialogs(bool yes, std::string who, bool quiet = false)
        : yes_(yes), quiet_(quiet), who_(std::move(who)) {}
    void Information(const std::string& text) override;
    bool Question(const std::string& text) override;
    std::optional<std::string> BrowseForFolder(const std::string&) override { return {}; }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
        return {};
    }

private:
    bool yes_, quiet_;
    std::string who_;
};

// Installs dialogs for as long as it lives.
class TDialogsInstalled {
public:
    explicit TDialogsInstalled(ui::IDialogs& dialogs) { ui::SetDialogs(&dialogs); }
    ~TDialogsInstalled() { ui::SetDialogs(nullptr); }
    TDialogsInstalled(const TDialogsInstalled&) = delete;
    TDialogsInstalled& operator=(const TDialogsInstalled&) = delete;
};

// The status bar on standard error: each text one line, "Ready..." left out. While the archiver
// runs, Waiting shows the running text with the elapsed time and the volumes so far: in place on
// a terminal, and otherwise as a line every ten seconds.
class TCliStatus final : public ui::IStatusText {
public:
    explicit TCliStatus(bool terminal) : terminal_(terminal) {}
    void SetText(const std::string& text) override;
    void Waiting(const TArchiverWait& wait);
    // Ends a line drawn in place.
    void EndWaiting();
    // Texts and the elapsed time from now on are not shown (the outer build's progress says the
    // same, or the user asked for quiet).
    void SetQuiet(bool quiet) { quiet_ = quiet; }

private:
    bool terminal_;
    bool quiet_ = false;
    bool drawn_ = false;
    std::string text_;
    long long shownSeconds_ = -1;
    int shownVolumes_ = -1;
};

// The progress of the outer build: a bar drawn in place on a terminal, else one line per zip;
// nothing when quiet.
class TCliProgress final : public IOuterProgress {
public:
    TCliProgress(bool terminal, bool quiet) : terminal_(terminal), quiet_(quiet) {}
    ~TCliProgress() override;
    void SetLabel(const std::string& text) override;
    void SetMaximum(std::int64_t maximum) override;
    void SetPosition(std::int64_t position) override;
    // An interrupt asked the run to stop (console::TStopOnInterrupt).
    bool AbortRequested() override;

private:
    int percent() const;
    void draw();

    bool terminal_, quiet_;
    bool drawn_ = false;
    std::string label_;
    std::int64_t maximum_ = 0, position_ = 0;
    int shownPercent_ = -1;
};

// A choice list and a text box held in memory, for the driver to fill with its stored choices.
class TCliChoiceList final : public ui::IChoiceList {
public:
    void Clear() override { items_.clear(), index_ = -1; }
    void Add(const std::string& item) override { items_.push_back(item); }
    int Count() const override { return static_cast<int>(items_.size()); }
    void SetItemIndex(int index) override { index_ = index >= 0 && index < Count() ? index : -1; }
    int ItemIndex() const override { return index_; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    const std::vector<std::string>& Items() const { return items_; }

private:
    std::vector<std::string> items_;
    int index_ = -1;
};

class TCliTextBox final : public ui::ITextBox {
public:
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};
