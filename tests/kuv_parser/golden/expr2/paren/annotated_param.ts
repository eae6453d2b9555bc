// @pending types
(x: number) => x
