#include "pending/e.h"
