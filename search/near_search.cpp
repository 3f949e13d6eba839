#include "search/near_search.h"
