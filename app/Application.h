// The application's own set-up, shared by the program entry and the GUI tests: its name and icon.
#pragma once

// Call once the QApplication exists.
void SetUpApplication();
