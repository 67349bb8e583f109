#include "one/c.h"
