// Implemented with the settings store.
