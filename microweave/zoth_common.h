// The platform callback table that the print-job core hands to the microweave
// engine. It is declared with the rest of the engine's interface.
#pragma once

#include "microweave/zoth_types.h"
