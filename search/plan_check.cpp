#include "search/plan_check.h"
