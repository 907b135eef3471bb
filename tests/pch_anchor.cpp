// Gives the tests' precompiled headers a target of their own.
