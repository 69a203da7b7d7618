// Code page 932 helpers (implemented with their tests).
#include "platform/cp932.h"
