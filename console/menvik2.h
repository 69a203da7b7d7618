/* The exports of the console library libMenvik2.so (C).
 *
 * Three functions run the console as a modal window and return its result when it closes; five
 * place the console view inside a window of the host program and drive it. Texts are narrow
 * strings in code page 932. Every call comes from the thread that runs the toolkit's event loop
 * (the library starts the toolkit itself when its caller has none).
 *
 * Window handles: on this platform a window handle is the address of a wxWindow (wxWidgets 3.2,
 * GTK 3) of the calling process, built against the same wxWidgets libraries as the library. A
 * handle that is no live window of the process is refused: the modal functions return -1 and
 * ConsoleCreateWnd returns null. A view handle is what ConsoleCreateWnd returned; any other
 * non-null value counts as a null one (nothing is done, the open functions return 0).
 *
 * Commands (the ids of the console's menus and ribbon) reach an embedded view as wxEVT_MENU
 * command events sent or posted to its window, the child of the host with the id
 * MENVIK_VIEW_WINDOW_ID.
 */
#ifndef MENVIK2_H
#define MENVIK2_H

#include <stdint.h>

#if defined(__GNUC__)
#define MENVIK2_API __attribute__((visibility("default")))
#else
#define MENVIK2_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A window of the host: the address of a wxWindow, or null for none. */
typedef void* MENVIK_HWND;
/* An embedded console view; opaque to the host. */
typedef void* MENVIK_VIEW;
/* A rectangle in client coordinates of the host window; right and bottom lie outside it. */
typedef struct MENVIK_RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} MENVIK_RECT;

/* The window id of an embedded view inside its host. */
#define MENVIK_VIEW_WINDOW_ID 1000
/* The result of a modal console after every normal close. */
#define MENVIK_IDCANCEL 2

/* The modal console, with the parent window or none. Returns the dialog result: 2 after every
 * normal close, -1 when the console cannot be made (also for a parent that is no live window). */
MENVIK2_API int CopyConsoleDlg(MENVIK_HWND parent);
/* The same after applying a console command line (-p task file, -a, -h [password], -e); a null
 * line counts as an empty one. */
MENVIK2_API int CopyConsoleDlgWithCmdLine(MENVIK_HWND parent, const char* cmdLine);
/* The same with a server profile opened when the console's view is made; null: none. */
MENVIK2_API int CopyConsoleDlgWithServerProfile(MENVIK_HWND parent, const char* serverProfile);

/* Makes the console view as a visible child of host over its client area. Null when host is
 * null or no live window, or when the view cannot be made. */
MENVIK2_API MENVIK_VIEW ConsoleCreateWnd(MENVIK_HWND host);
/* Destroys the view (a run in progress is stopped and waited for first). Always 0. */
MENVIK2_API int ConsoleDestroyWnd(MENVIK_VIEW view);
/* Lays the view out over rect. */
MENVIK2_API void ConsoleMoveWnd(MENVIK_VIEW view, const MENVIK_RECT* rect);
/* Opens the profiles a console task file names. 1, or 0 for a null or unknown view. */
MENVIK2_API int ConsoleOpenDocument(MENVIK_VIEW view, const char* taskFile);
/* The general profile reopens its most recent file. 1, or 0 for a null or unknown view. */
MENVIK2_API int ConsoleOpenDefaultDocument(MENVIK_VIEW view);

/* The types of the exports, for a host that loads the library with dlopen. */
typedef int (*MENVIK_CopyConsoleDlg)(MENVIK_HWND parent);
typedef int (*MENVIK_CopyConsoleDlgWithCmdLine)(MENVIK_HWND parent, const char* cmdLine);
typedef int (*MENVIK_CopyConsoleDlgWithServerProfile)(MENVIK_HWND parent, const char* serverProfile);
typedef MENVIK_VIEW (*MENVIK_ConsoleCreateWnd)(MENVIK_HWND host);
typedef int (*MENVIK_ConsoleDestroyWnd)(MENVIK_VIEW view);
typedef void (*MENVIK_ConsoleMoveWnd)(MENVIK_VIEW view, const MENVIK_RECT* rect);
typedef int (*MENVIK_ConsoleOpenDocument)(MENVIK_VIEW view, const char* taskFile);
typedef int (*MENVIK_ConsoleOpenDefaultDocument)(MENVIK_VIEW view);

#ifdef __cplusplus
}
#endif

#endif /* MENVIK2_H */
