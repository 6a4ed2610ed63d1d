// The test programs' precompiled header is made from this file's target;
// the file itself holds nothing.
