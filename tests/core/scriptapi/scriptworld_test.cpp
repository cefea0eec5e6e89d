#include "scriptworld.h"
