// Keeps the show library non-empty while it grows.
