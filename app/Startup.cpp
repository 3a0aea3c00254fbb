// The program's start-up sequence.
#include "Startup.h"
