#include "search/exact_search.h"
