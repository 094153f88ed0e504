// A source directory read in and checked, in one include, for the code outside
// octavo-pack that does both (the fuzz targets).
#pragma once

#include "pack/source_checks.h"
#include "pack/sources.h"
