// @pending types
(x: number);
