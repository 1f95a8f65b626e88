// Fakes for the seams the drivers talk through, the stand-in archivers' folder and log, and a
// PATH of the test's choosing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "platform/Files.h"
#include "platform/UiSeams.h"

class FakeStatus final : public ui::IStatusText {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class FakeChoiceList final : public ui::IChoiceList {
public:
    void Clear() override { items.clear(), index = -1; }
    void Add(const std::string& item) override { items.push_back(item); }
    int Count() const override { return int(items.size()); }
    void SetItemIndex(int i) override { index = i >= 0 && i < Count() ? i : -1; }
    int ItemIndex() const override { return index; }
    void BeginUpdate() override { ++updating; }
    void EndUpdate() override { --updating; }
    std::vector<std::string> items;
    int index = -1;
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
    FakeDialogs() { ui::SetDialogs(this); }
    ~FakeDialogs() override { ui::SetDialogs(nullptr); }
    void Information(const std::string& text) override { said.push_back(text); }
    bool Question(const std::string& text) override {
        said.push_back(text);
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> BrowseForFolder(const std::string&) override { return {}; }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
        return {};
    }
    std::vector<std::string> said;
    std::deque<bool> answers;
};

inline void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

// PATH is the given folder alone while the object lives; the log file of the stand-ins is set.
class ArchiverPath {
public:
    explicit ArchiverPath(const std::string& folder, const std::string& logFile) {
        const char* old = std::getenv("PATH");
        saved_ = old ? old : "";
        SetEnv("PATH", folder);
        SetEnv("VELDRIN_STANDIN_LOG", logFile);
    }
    ~ArchiverPath() { SetEnv("PATH", saved_); }
    ArchiverPath(const ArchiverPath&) = delete;
    ArchiverPath& operator=(const ArchiverPath&) = delete;

    // Where the build puts the stand-in "rar" and "ace" programs, beside the tests' folder.
    static std::string StandIns() {
        return files::FullPath(files::ProgramDir() + ".." + files::PathDelim + "standins" +
                               files::PathDelim);
    }

private:
    std::string saved_;
};

// One stand-in run as its log file records it.
struct StandInRun {
    std::string program, cwd, title;
    std::vector<std::string> args;
};

inline std::vector<StandInRun> ReadStandInLog(const std::string& logFile) {
    std::vector<StandInRun> runs;
    if (!files::FileExists(logFile)) return runs;
    std::string text = files::ReadFileBytes(logFile);
    StandInRun run;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        auto value = [&line](const char* key) {
            std::string prefix = std::string(key) + "=";
            return line.rfind(prefix, 0) == 0 ? std::optional(line.substr(prefix.size()))
                                              : std::nullopt;
        };
        if (auto v = value("program"))
            run.program = *v;
        else if (auto v = value("cwd"))
            run.cwd = *v;
        else if (auto v = value("title"))
            run.title = *v;
        else if (auto v = value("arg"))
            run.args.push_back(*v);
        else if (line == "end")
            runs.push_back(std::exchange(run, StandInRun{}));
    }
    return runs;
}
