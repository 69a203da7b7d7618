// Descrambler of catalog blobs (implemented with its tests).
