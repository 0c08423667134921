# Windows-only test programs (added in a later step).
