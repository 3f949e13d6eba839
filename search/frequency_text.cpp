#include "search/frequency_text.h"
