#include "pending/f.h"
