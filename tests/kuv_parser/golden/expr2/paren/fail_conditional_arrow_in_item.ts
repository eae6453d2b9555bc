// @pending types
(c ? a : (v): T => v)
