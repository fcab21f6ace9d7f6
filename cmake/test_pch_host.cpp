// Builds a precompiled header that other targets share; it has no code of its own.
