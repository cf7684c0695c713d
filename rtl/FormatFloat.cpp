#include "rtl/FormatFloat.h"
