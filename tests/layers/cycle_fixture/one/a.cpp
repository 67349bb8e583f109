#include "one/a.h"

#include <vector>

#include "not/here.h"
#include "one/b.h"
#include "one/x.h"
