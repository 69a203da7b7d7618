#pragma once
// Installs the window layer's parts of the profile models: the profile questions (message
// boxes, file dialogs) and the entries' dialogs and sheets. Called once at start, before any
// profile page or entry is shown.
void InstallProfileWindows();
