#include "one/c.h"

#include "one/a.h"
