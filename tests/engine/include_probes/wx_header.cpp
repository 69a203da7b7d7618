// Must not compile against the engine's include root: a wx header.
#include <wx/string.h>
