#pragma once
// The pages' frame lives with the page protocol, where the working steps reach it too.
#include "installer/base/InstPagePanel.h"
