// Evaluating a host statement as a function: the host tokenizes it and answers its value.
#pragma once

#include "framework/HostTypes.h"

// Has the host tokenize `length` characters of a statement and run it: as a procedure without
// `value`, else as a function into `value`. Answers the error; no tokens answer -50.
short TokenizeAndRun(const char* statement, long length, ValueBlock* value);

// Tokenizes and evaluates `statement` into `value` (left of kind 5 on failure); answers the error.
// The 64-bit host evaluates nothing: the value stays undefined and the answer is 0.
short EvaluateStatement(const char* statement, ValueBlock* value);
