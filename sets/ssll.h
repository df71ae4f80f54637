// The long-list representation of a subset (declared with the compressed list).
#pragma once

#include "sets/sslist.h"
