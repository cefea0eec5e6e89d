#include "scriptitems.h"
