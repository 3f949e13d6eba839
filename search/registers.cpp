#include "search/registers.h"
