#pragma once

// The client's start, shared by main() and the test that runs the client on
// a real display, so that both show the same program.

class TApplication;

// Names the application, gives it its icon, Qt's Russian texts, the window
// font and the number and date conventions, and shows debug texts in a
// message box.
void SetupClient(TApplication& app);
