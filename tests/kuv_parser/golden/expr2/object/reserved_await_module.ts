// @module
{ await }
