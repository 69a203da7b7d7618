#pragma once
// Installs the window layer's parts of the profile models and what they take from the
// application: the profile questions (message boxes, file dialogs), the entries' dialogs and
// sheets, the advanced settings' and the server list's dialogs, the pages' windows, the profile folders and the icon table. Called once at start,
// before any profile page or entry is made.
void InstallProfileWindows();
