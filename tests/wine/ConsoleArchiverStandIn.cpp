// Stands in for the Windows console archivers ARJ, RAR, ACE and 7-Zip, which are not here; the
// Windows tests put it on PATH as arj.exe, rar.exe, ace.exe and 7z.exe, and it knows which one it
// is from its own module name. It reads its command line from GetCommandLineA by the rules of the
// Windows C runtime, as those programs do, and archives as StandInArchiver.h says ("*.*" is every
// file). What it was given is appended to the file $VELDRIN_STANDIN_LOG, one "key=value" line each:
// program, commandline, cwd, title (the console's), startup-title, every arg, an error if it
// refused the command line or found more than 64 MiB to archive (exit code 7), then "end".
#include <string>
#include <vector>

#include "../unit/packaging/StandInArchiver.h"
#include "platform/Files.h"
#include "platform/WinApi.h"

namespace {

// The runtime's splitting: blanks and tabs separate outside quotes; 2n backslashes before a quote
// are n backslashes and the quote opens or closes, 2n+1 are n and a literal quote; "" inside
// quotes is a literal quote; other backslashes are literal. The program name ends at the first
// blank outside quotes, backslashes and all taken literally.
std::vector<std::string> SplitLikeTheRuntime(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i)
        if (line[i] == '"')
            quoted = !quoted;
        else
            word += line[i];
    words.push_back(word);
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) return words;
        word.clear();
        quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    word += '"';
                else if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                    word += '"', ++i;
                else
                    quoted = !quoted;
                ++i;
            } else {
                word.append(backslashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
                    word += line[i++];
            }
        }
        words.push_back(word);
    }
}

// The title of the console the stand-in runs in; empty without one.
std::string ConsoleTitle() {
    char buffer[1024];
    DWORD length = GetConsoleTitleA(buffer, sizeof buffer);
    return std::string(buffer, length < sizeof buffer ? length : 0);
}

}  // namespace

int main() {
    StandInLog log;
    const std::string self = StandInName();
    const std::string line = GetCommandLineA();
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    log.Add("program", self);
    log.Add("commandline", line);
    log.Add("cwd", files::CurrentDir());
    log.Add("title", ConsoleTitle());
    log.Add("startup-title", startup.lpTitle ? startup.lpTitle : "");
    std::vector<std::string> words = SplitLikeTheRuntime(line);
    words.erase(words.begin());
    for (const std::string& word : words) log.Add("arg", word);
    return RunStandInArchiver(self, words, log);
}
