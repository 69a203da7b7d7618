// Exports of the console library (extern "C").
