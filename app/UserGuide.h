// The user guide, compiled into the program so that it is there wherever the program runs.
#pragma once

class QWidget;

// Shows the guide in a window of its own beside `parent`, raising it when it is open already.
void ShowUserGuide(QWidget* parent);
