// The seams through which the Qt-free code talks to the user. The Qt layer adapts its widgets
// to these interfaces; tests pass fakes that record what was shown and answer from a script.
#pragma once

#include <optional>
#include <string>

namespace ui {

// A one-part status bar.
class IStatusText {
public:
    virtual ~IStatusText() = default;
    virtual void SetText(const std::string& text) = 0;
};

// A drop-down list of choices.
class IChoiceList {
public:
    virtual ~IChoiceList() = default;
    virtual void Clear() = 0;
    virtual void Add(const std::string& item) = 0;
    virtual int Count() const = 0;
    virtual void SetItemIndex(int index) = 0;  // -1, or an index outside the list, selects nothing
    virtual int ItemIndex() const = 0;         // -1 when nothing is selected
    virtual void BeginUpdate() = 0;            // suspend redrawing
    virtual void EndUpdate() = 0;
};

// A one-line text box.
class ITextBox {
public:
    virtual ~ITextBox() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Message boxes (both carry the caption "Update") and the system pickers.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual void Information(const std::string& text) = 0;
    virtual bool Question(const std::string& text) = 0;  // Yes = true
    // A question whose default button is No, for a step that should not be taken by a reflex.
    virtual bool QuestionDefaultNo(const std::string& text) { return Question(text); }
    // The folder browser; nothing on cancel or for a folder without a file-system path.
    virtual std::optional<std::string> BrowseForFolder(const std::string& title) = 0;
    // The open-file dialog; nothing on cancel.
    virtual std::optional<std::string> OpenFile(const std::string& title,
                                                const std::string& initialFile) = 0;
};

inline constexpr const char* MessageCaption = "Update";

// The folder the user picks in the folder browser titled `title`, or `defaultValue` when the
// browser is cancelled or gives no file-system path.
std::string SelectFolder(const std::string& title, const std::string& defaultValue);

// The dialogs in use. Until the application installs its own, information goes to standard
// error, questions are answered No and pickers are cancelled (the command-line tool's case).
IDialogs& Dialogs();
void SetDialogs(IDialogs* dialogs);  // nullptr restores the default

// Lets the application handle pending window messages; the zip writer calls it after every
// block it writes. A no-op until the application sets it.
using TProcessMessagesFn = void (*)();
void SetProcessMessages(TProcessMessagesFn fn);
void DoProcessMessages();

}  // namespace ui
