#include "app/Cp437Editor.h"

#include "app/Cp437Text.h"
#include "app/Fonts.h"
#include "release/TextLines.h"

TCp437Editor::TCp437Editor(Wrap wrap, QWidget* parent) : QPlainTextEdit(parent)
{
    setFont(Cp437Font());
    setLineWrapMode(wrap == Wrap::AtWidth ? WidgetWidth : NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A typed tab would have no byte of its own in the text; Tab moves the focus instead.
    setTabChangesFocus(true);
}

std::vector<std::string> TCp437Editor::Lines() const { return TextToCp437Lines(toPlainText()); }

void TCp437Editor::SetLines(const std::vector<std::string>& lines)
{
    setPlainText(Cp437LinesToText(lines));
}

void TCp437Editor::LoadFromFile(const std::string& path) { SetLines(LoadLines(path)); }
