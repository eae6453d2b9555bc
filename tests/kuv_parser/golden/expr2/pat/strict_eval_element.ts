// @module
[eval] = a
