// Implemented with the platform layer.
