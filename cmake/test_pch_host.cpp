// Builds the precompiled header that the test targets share; it has no tests of its own.
