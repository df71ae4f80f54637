// The compressed long-list representation of a subset.
#pragma once

#include "sets/sslist.h"
