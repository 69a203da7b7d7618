// Application object of the console library.
