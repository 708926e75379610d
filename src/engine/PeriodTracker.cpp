#include "PeriodTracker.h"
