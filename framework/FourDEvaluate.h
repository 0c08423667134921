// Evaluating a host statement as a function: the host tokenizes it and answers its value.
#pragma once

#include "framework/HostTypes.h"

// Tokenizes and evaluates `statement` into `value` (left of kind 5 on failure); answers the error.
// The 64-bit host evaluates nothing: the value stays undefined and the answer is 0.
short EvaluateStatement(const char* statement, ValueBlock* value);
